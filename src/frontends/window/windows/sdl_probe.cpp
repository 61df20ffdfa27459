// No GPU probe on Windows: the display thread asks for SDL's default
// renderer at once (Direct3D where there is one), as every Windows game
// does, and SDL_RENDER_DRIVER still chooses another. The probe exists on
// Linux only because OpenGL emulated on the CPU is common there (Xvfb, VMs,
// remote X) and costly.
#include "frontends/window/sdl_probe.hpp"

namespace pc::sdl {

bool GpuProbe::Start() {
  return false;
}

bool GpuProbe::VerdictReady() const {
  return false;
}

void GpuProbe::Release() {}

Accelerator GpuProbe::Finish() {
  return Accelerator::Cpu;
}

void GpuProbe::Stop() {}

void AskWithoutGpuDevice(bool) {}

void CountSoftwareOpenGlAsGpu(bool) {}

}  // namespace pc::sdl
