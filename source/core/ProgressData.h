// ProgressData.h: the base of a game's per-player progress set, and its value record.
//
// The game executable derives its progress set from `ProgressData`; `PlayerData` owns one per
// player and reaches it by parameter name. Values travel in a `UserDataValue`: four bytes read
// according to a type code. The set answers each parameter with the type it stores, and the typed
// getters of `PlayerData` refuse an answer of another type. The set hands out its progress as one
// opaque byte block ("Progress" section of the profile data). The base keeps nothing.
#pragma once

#include <cstring>
#include <memory>

#include "base/Types.h"

class UserDataValue {
public:
    enum Type : uint8_t {
        TYPE_BOOL = 0,
        TYPE_UCHAR = 1,
        TYPE_USHORT = 2,
        TYPE_ULONG = 3,
        TYPE_INT = 4,
        TYPE_FLOAT = 5,
        TYPE_NONE = 9,
    };

    UserDataValue() = default;
    UserDataValue(uint8_t type, bool v) : m_bits(v ? 1u : 0u), m_type(type) {}
    UserDataValue(uint8_t type, uint8_t v) : m_bits(v), m_type(type) {}
    UserDataValue(uint8_t type, uint16_t v) : m_bits(v), m_type(type) {}
    UserDataValue(uint8_t type, uint32_t v) : m_bits(v), m_type(type) {}
    UserDataValue(uint8_t type, int32_t v) : m_bits(uint32_t(v)), m_type(type) {}
    UserDataValue(uint8_t type, float v) : m_type(type) { std::memcpy(&m_bits, &v, 4); }

    uint8_t GetType() const { return m_type; }
    void SetType(uint8_t type) { m_type = type; }
    bool AsBool() const { return (m_bits & 0xFF) != 0; }
    uint8_t AsUChar() const { return uint8_t(m_bits); }
    uint16_t AsUShort() const { return uint16_t(m_bits); }
    uint32_t AsULong() const { return m_bits; }
    int32_t AsInt() const { return int32_t(m_bits); }
    float AsFloat() const
    {
        float v;
        std::memcpy(&v, &m_bits, 4);
        return v;
    }

private:
    uint32_t m_bits = 0;
    uint8_t m_type = TYPE_NONE;
};

class ProgressData {
public:
    ProgressData() = default;
    virtual ~ProgressData() = default;
    ProgressData(const ProgressData&) = delete;
    ProgressData& operator=(const ProgressData&) = delete;

    virtual void ResetProgressData() {}
    // `context` is the parameter's extra argument (a list for list-valued parameters).
    virtual bool SetProgressParameter(const char*, UserDataValue, void*) { return false; }
    // Answers the value with its type code; `index` selects an element of an indexed parameter
    // and `list` receives a list-valued one.
    virtual bool GetProgressParameter(const char*, UserDataValue&, void*, void*) { return false; }
    // The progress as a new block: its size, 0 (and no block) when there is nothing to hand out.
    virtual int32_t GetProgressData(std::unique_ptr<uint8_t[]>&) { return 0; }
    // Takes in a block made by GetProgressData; false, changing nothing, when it does not fit.
    virtual bool UpdateProgressData(const uint8_t*, int32_t) { return false; }
};
