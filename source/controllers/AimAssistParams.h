// AimAssistParams.h: named sets of tuning values for sticky aiming and aim locking
// (`csAimAssistParams`), read from one section of a definition text file:
//
//   #AimAssistParams
//   {
//       ClosestAngle = 0.92
//       AimLockMaxDistance = 36, 26, 16
//   }
//
// Every command of the section names one parameter (without regard to case) and gives up to its
// number of values, read in order; a value left out keeps what the parameter had, a later command
// of the same name overwrites an earlier one and other commands are passed over. A value that is
// not a finite number written out whole ("abc", "1.5x", "nan", "1e99") is refused: the parameter
// keeps its value and the set reports the file as malformed, so no NaN or infinity ever reaches
// the aim assistance.
//
// Sets are made once (`Create`) and kept for the life of the program in creation order; the list
// owns them. A set is found again by its normalised file name (lower case, '\' separators) and its
// section name as written. A file or section that cannot be read still gives a listed set of the
// built-in values, which `GetReadResult` tells apart. The file name "default" reads nothing.
// Created on the post-initialisation task while nothing else reads the list; main thread after.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

class DefFileObject;

class csAimAssistParams {
public:
    // What construction made of the file.
    enum ReadResult : int32_t {
        READ_OK = 0,           // the section was read, every value a number
        READ_DEFAULT = 1,      // the name "default": nothing to read
        READ_NO_FILE = 2,      // the file is missing or holds no section
        READ_NO_SECTION = 3,   // the file has no section of that name
        READ_MALFORMED = 4,    // some value was not a number and was passed over
    };
    static constexpr int32_t kTripleCount = 3;
    static constexpr int32_t kYTopBoundCount = 5;
    // What the indexed accessors answer for an index outside their range.
    static constexpr float kBadIndex = -1.0f;
    static constexpr const char* kDefaultName = "default";

    // The listed set of the normalised file name and the section, or a new set read from the file
    // and listed (also when the file could not be read). Null only for a null name.
    static csAimAssistParams* Create(const char* file, const char* section);
    // `Create` ("default", "default"): the built-in values.
    static csAimAssistParams* CreateDefault();
    // Destroys every set (shutdown, tests).
    static void DestroyAll();
    static int32_t GetCount();
    // The set at a list position; null outside 0 .. count-1.
    static csAimAssistParams* Get(int32_t index);
    // A few words on a read result, for the log ("read", "file missing" ...).
    static const char* ReadResultText(ReadResult result);

    csAimAssistParams(std::string file, std::string section);
    csAimAssistParams(const csAimAssistParams&) = delete;
    csAimAssistParams& operator=(const csAimAssistParams&) = delete;

    const char* GetFileName() const { return m_file.c_str(); }
    const char* GetSectionName() const { return m_section.c_str(); }
    ReadResult GetReadResult() const { return m_read_result; }

    float GetClosestAngle() const { return m_closest_angle; }
    float GetDepthScale() const { return m_depth_scale; }
    float GetStickyZoneBoxScale(int32_t index) const { return At(m_sticky_zone_box_scale, kTripleCount, index); }
    float GetStickyNearDistance() const { return m_sticky_near_distance; }
    float GetStickyFarDistance() const { return m_sticky_far_distance; }
    float GetStickyExtraDistanceSlowerValue() const { return m_sticky_extra_distance_slower; }
    float GetClosestDistance() const { return m_closest_distance; }
    float GetStickyExtraStrafeSlowerValue() const { return m_sticky_extra_strafe_slower; }
    float GetBaseSlowFactor(int32_t index) const { return At(m_base_slow_factor, kTripleCount, index); }
    float GetAimLockMaxDistance(int32_t index) const { return At(m_aim_lock_max_distance, kTripleCount, index); }
    float GetAimLockFactor(int32_t index) const { return At(m_aim_lock_factor, kTripleCount, index); }
    float GetYTopBound(int32_t index) const { return At(m_y_top_bound, kYTopBoundCount, index); }
    float GetYBottomBound() const { return m_y_bottom_bound; }
    float GetXZBound() const { return m_xz_bound; }

private:
    static float At(const float* values, int32_t count, int32_t index)
    {
        return index >= 0 && index < count ? values[index] : kBadIndex;
    }
    // Reads the section's commands; the result of the read.
    ReadResult Read();
    // Sets the parameter the current command names from its values; false when one of them was
    // not a number.
    bool ReadCommand(DefFileObject& file);

    std::string m_file;
    std::string m_section;
    float m_closest_angle = 0.92f;
    float m_depth_scale = 1.5f;
    float m_sticky_zone_box_scale[kTripleCount] = {1.25f, 1.0f, 1.0f};
    float m_sticky_near_distance = 2.0f;
    float m_sticky_far_distance = 7.5f;
    float m_sticky_extra_distance_slower = 0.0f;
    float m_closest_distance = 0.007f;
    float m_sticky_extra_strafe_slower = 0.1f;
    float m_base_slow_factor[kTripleCount] = {0.65f, 0.55f, 0.55f};
    float m_aim_lock_max_distance[kTripleCount] = {36.0f, 26.0f, 16.0f};
    float m_aim_lock_factor[kTripleCount] = {0.8f, 0.45f, 0.1f};
    float m_y_top_bound[kYTopBoundCount] = {2.0f, 0.9f, 0.2f, 1.4f, 0.9f};
    float m_y_bottom_bound = 0.2f;
    float m_xz_bound = 0.25f;
    ReadResult m_read_result = READ_DEFAULT;
};
