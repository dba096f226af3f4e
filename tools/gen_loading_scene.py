#!/usr/bin/env python3
"""Writes the boot scene data/scenes/Scenes/loading.json: the boot controller, the network and
game-services object, and the loading screen with its privacy dialog and failure panels."""
import json
import pathlib

BOOT = "LoadingSceneSystem"


def rect(size, pos=(0, 0), anchor=(0.5, 0.5)):
    return {"type": "RectTransform", "fields": {"anchorMin": list(anchor), "anchorMax": list(anchor),
                                                  "sizeDelta": list(size), "anchoredPosition": list(pos)}}


def text(name, value, size, pos, font=24):
    return {"name": name, "components": [rect(size, pos), {"type": "Text", "fields": {
        "text": value, "fontSize": font, "alignment": "MiddleCenter", "color": "#FFFFFF"}}]}


def button(name, label, method, pos):
    return {"name": name, "components": [
        rect((260, 70), pos),
        {"type": "Image", "fields": {"color": "#2E7D32"}},
        {"type": "Button", "fields": {"onClick": [{"target": BOOT, "component": BOOT, "method": method}]}}],
        "children": [text("Label", label, (260, 70), (0, 0), 26)]}


def panel(name, message, buttons):
    return {"name": name, "components": [
        {"type": "RectTransform", "fields": {"anchorMin": [0, 0], "anchorMax": [1, 1], "sizeDelta": [0, 0]}},
        {"type": "Image", "fields": {"color": "#000000D0"}}],
        "children": [text("Message", message, (900, 200), (0, 80), 28)] + buttons}


scene = {"objects": [
    {"name": "NetworkAndGameServices",
     "components": [{"type": "NetworkManager"}, {"type": "GameServicesManager"}]},
    {"name": BOOT, "components": [
        {"type": "DelayedEventHandler"},
        {"type": BOOT, "fields": {
            "StatusText": "Canvas/StatusText",
            "LoadingProgressBar": "Canvas/LoadingProgressBar/Filler",
            "LoadingProgressBarText": "Canvas/LoadingProgressBarText",
            "CanNotConnect": "Canvas/CanNotConnect",
            "DidNotLoadTryAgain": "Canvas/DidNotLoadTryAgain",
            "PrivacyDialog": "Canvas/PrivacyDialog",
            "BuildVersion": "Canvas/BuildVersion",
            "LogMessageParent": "Canvas/LogMessages",
            "LogMessagePrefab": True,
            "ContentVersion": "1"}}]},
    {"name": "Canvas", "components": [
        {"type": "RectTransform"},
        {"type": "Canvas", "fields": {"sortingOrder": 100, "referenceResolution": [1920, 1080]}}],
     "children": [
        {"name": "Background", "components": [
            {"type": "RectTransform", "fields": {"anchorMin": [0, 0], "anchorMax": [1, 1], "sizeDelta": [0, 0]}},
            {"type": "Image", "fields": {"color": "#101826"}}]},
        text("StatusText", "", (1200, 60), (0, -120), 30),
        {"name": "LoadingProgressBar", "components": [rect((1000, 40), (0, -200)),
                                                     {"type": "Image", "fields": {"color": "#303A4A"}}],
         "children": [{"name": "Filler", "components": [
             {"type": "RectTransform", "fields": {"anchorMin": [0, 0], "anchorMax": [1, 1], "sizeDelta": [0, 0]}},
             {"type": "Image", "fields": {"color": "#4FC3F7", "type": "Filled", "fillMethod": "Horizontal",
                                          "fillAmount": 0}}]}]},
        text("LoadingProgressBarText", "", (300, 50), (0, -260), 26),
        text("BuildVersion", "", (400, 40), (-700, -500), 18),
        {"name": "LogMessages", "components": [rect((800, 300), (500, 300)),
                                               {"type": "VerticalLayoutGroup"}]},
        panel("CanNotConnect", "Can not connect to the server.",
              [button("TryAgainButton", "Try again", "ConnectAndLoadScene", (0, -100))]),
        panel("DidNotLoadTryAgain", "The game could not be loaded. Please try again later.",
              [button("QuitButton", "Quit", "OnNotLoadedQuitButton", (0, -100))]),
        panel("PrivacyDialog", "Please accept our privacy policy to play.",
              [button("AcceptButton", "Accept", "OnAcceptButton", (-160, -100)),
               button("ShowPrivacyButton", "Privacy policy", "OnShowPrivacyButton", (160, -100))]),
     ]},
]}

out = pathlib.Path(__file__).resolve().parent.parent / "data" / "scenes" / "Scenes" / "loading.json"
out.parent.mkdir(parents=True, exist_ok=True)
out.write_text(json.dumps(scene, indent=2) + "\n")
print(out)
