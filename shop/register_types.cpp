/*
 * Adds ShopManager to the component registry under its class name.
 */
#include "core/registration.h"

#include "shop/shop_manager.h"

namespace korvel {

void RegisterShopTypes(engine::ComponentRegistry& r) { r.Add<ShopManager>("ShopManager"); }

}  // namespace korvel
