// GfxSeeds: fixture builders for the graphics file formats (DDS images, shader files), shared by
// tests and the fuzz seed corpora.
#pragma once

#include <vector>

#include "support/TestSupport.h"

namespace tvk::test {

std::vector<NamedInput> DdsSeeds();
std::vector<NamedInput> ShaderFileSeeds();

}  // namespace tvk::test
