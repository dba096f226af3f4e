"""Helpers the generators under tools/ share."""
