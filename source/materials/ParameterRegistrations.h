// ParameterRegistrations.h: the ordered table of the material parameter classes (the 15 shader
// and module types) that the renderer registers when it is made and deletes when it goes.
//
// The renderer sits below the materials, so it runs the table through
// `tvk::RenderClassRegistrySeam`, which the engine's registration table installs
// (`InstallParameterRegistrations`) before any renderer exists.
#pragma once

namespace tvk {

// Registers the seven PC shaders, the three Wii shaders and the five modules, in that order.
void RegisterParameterObjectTypes();
// Deletes the three registries.
void DeleteParameterObjectTypes();
// Hands the two to the renderer's construction and destruction.
void InstallParameterRegistrations();

}  // namespace tvk
