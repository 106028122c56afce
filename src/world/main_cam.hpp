#pragma once
// The marker of the main 3D camera, the one the player looks through. Systems that change how
// the scene is seen (multisampling, bloom) find the camera by it.

namespace world {

struct MainCam {};

}  // namespace world
