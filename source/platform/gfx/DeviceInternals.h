// DeviceInternals.h: helpers shared by the device's source files (not part of the layer's API).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/gfx/Device.h"

namespace tvk::gfx {

// A vertex and pixel program linked together, with the inputs the vertex program reads.
struct LinkedProgram {
    uint32_t program = 0;
    struct Input {
        int32_t location;
        uint8_t usage, index;
    };
    std::vector<Input> inputs;
};

namespace internal {

// Compiles a program of ours (see Device.h) into a GL shader object; 0 when the blob is not a
// program of that stage or does not compile (the reason goes to the device's last error).
uint32_t CompileProgram(Device& device, bool pixel, const void* blob, uint32_t size);
// Links two GL shader sources (the device's own programs); 0 on failure.
uint32_t LinkProgram(const char* vertexSource, const char* pixelSource);
// Creates and binds (as GL_FRAMEBUFFER) a framebuffer with one texture as colour attachment 0.
uint32_t SingleTextureFramebuffer(uint32_t texture);

}  // namespace internal
}  // namespace tvk::gfx
