// MeshFormat.h: the numbers of the mesh file format that its reader, writer, side files and
// exports share.
#pragma once

#include <cstddef>
#include <cstdint>

namespace tvk::mesh_format {

// Bytes of the "header" record.
constexpr int kHeaderSize = 9;
// Bytes of one vertex's fur vector.
constexpr int kFurBytes = 8;
// Palette bytes hold three times the bone-map index.
constexpr uint32_t kPaletteStep = 3;
// A platform mask with every platform's bit.
constexpr uint32_t kEverywhere = 0xFFFFFFFF;
// A file name's extension with its dot (".msh", ".qmt").
constexpr size_t kExtensionLength = 4;
// Side files are read and written in pieces of this many bytes.
constexpr uint32_t kSideFilePiece = 512;
// The platform words of side-file names, by platform number.
constexpr const char* kPlatformWords[] = {"pc", "xbox", "ps2", "ps3", "wii"};

}  // namespace tvk::mesh_format
