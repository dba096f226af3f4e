/*
 * Adds the content store and the four scene-configured lookups to the component registry, each
 * under a string equal to its class name.
 */
#include "core/registration.h"

#include "content/content_manager.h"
#include "content/mappers.h"

namespace korvel {

void RegisterContentTypes(engine::ComponentRegistry& r) {
  r.Add<ContentManager>("ContentManager");
  r.Add<ColorManager>("ColorManager");
  r.Add<ArtifactColorRarityMapper>("ArtifactColorRarityMapper");
  r.Add<ArtifactImageMapper>("ArtifactImageMapper");
  r.Add<ResourcePrefabMapper>("ResourcePrefabMapper");
}

}  // namespace korvel
