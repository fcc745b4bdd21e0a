// GuiLinks.h: what the GUI and the input controllers ask of the game core (tvk::GuiHost of
// input/GuiHost.h): the game core's, the game rules' and the game states' attribute commands, the
// player's settings, the GUI's conditions, game-state events, the first-page flag, the input
// interface and the active control schemas. The game core installs it when it is constructed,
// unless a test has installed its own, and removes it when it goes.
#pragma once

#include "input/GuiHost.h"

namespace tvk {

class GuiLinks final : public GuiHost {
public:
    bool SetCoreAttribute(const char* name, const char* value) override;
    bool GetCoreAttribute(const char* name, char* out) override;
    bool SetGameAttribute(const char* name, const char* value) override;
    bool GetGameAttribute(const char* name, char* out) override;
    bool SetStateParameter(const char* state, const char* name, const char* value) override;
    bool GetStateParameter(const char* state, const char* name, char* out, int limit) override;
    bool SetPlayerSetting(int32_t player, const char* name, const char* value) override;
    bool GetPlayerSetting(int32_t player, const char* name, char* out, int limit) override;
    bool HasPlayerData() override;
    int32_t GetPlayerKeyBinding(int32_t player, int32_t slot) override;
    bool GetConditionState(const char* name, int32_t* text_id) override;
    void SendStateEvent(const char* name, void* data) override;
    bool GetCurrentStateData(const char* name, void* data) override;
    void SetGuiInitialized() override;
    InputInterface* GetInputInterface() override;
    int32_t GetControlSchema(int32_t slot) override;
    int32_t GetControlSchemaMP(int32_t slot) override;
    bool IsShootingGallery() override;
    int32_t GetPlayerActorCount() override;
    bool IsInvertLook() override;
    float GetSensitivityX() override;
    VECTOR2 GetGunScreenDeadZoneSize() override;
    bool IsBreatheCameraSway() override;
    bool IsAutoAimEnabled() override;
    int32_t GetCurrentLevelIndex() override;
    bool IsStreamCapture() override;
};

}  // namespace tvk
