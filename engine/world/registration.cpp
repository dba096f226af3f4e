/*
 * Adds the component types of this library to a registry, after those of the core library, so one
 * call provides both.
 */
#include "engine/world/registration.h"

#include "engine/core/registration.h"
#include "engine/world/animator.h"
#include "engine/world/audio.h"
#include "engine/world/camera.h"
#include "engine/world/light.h"
#include "engine/world/line_renderer.h"
#include "engine/world/particles.h"
#include "engine/world/physics.h"
#include "engine/world/point_graph.h"
#include "engine/world/pool.h"
#include "engine/world/renderer.h"
#include "engine/world/spline_component.h"

namespace engine {

void RegisterWorldTypes(ComponentRegistry& r) {
  // A false result ends the call before anything is added, core types included.
  if (!r.BeginLibrary("engine_world")) return;
  RegisterCoreTypes(r);
  // The string given to each Add equals the class name. A further component type of this library
  // needs its own line here and its header included above.
  r.Add<Animator>("Animator");
  r.Add<AudioSource>("AudioSource");
  r.Add<Camera>("Camera");
  r.Add<Light>("Light");
  r.Add<LineRenderer>("LineRenderer");
  r.Add<ParticleSystem>("ParticleSystem");
  r.Add<BoxCollider>("BoxCollider");
  r.Add<SphereCollider>("SphereCollider");
  r.Add<Rigidbody>("Rigidbody");
  r.Add<PathfindingHost>("PathfindingHost");
  r.Add<SpawnPool>("SpawnPool");
  r.Add<Renderer>("Renderer");
  r.Add<SplineComponent>("SplineComponent");
  r.Add<SplineFollower>("SplineFollower");
}

}  // namespace engine
