// HitRelay.h: how hits travel between a network server and its clients.
//
// The server handles every hit and relays point, close-fight and volumetric hits to the clients
// as game commands (0x21, 0x22, 0x23) through the implementation that the networking subsystem
// installs here. A client handles only the hits of objects that handle their hits themselves
// (`DestroyableObject::IsClientHitEnabled`) and the relayed ones, which the networking subsystem
// hands to the destroyable object's separate entry points (`PointHitFromServer` and its two
// siblings) after it has checked that the command came from the session's server.
//
// With nothing installed nothing is relayed. `Install (nullptr)` resets the seam. Main thread.
#pragma once

class DamageInfo;

namespace tvk {

class HitRelay {
public:
    virtual ~HitRelay() = default;

    virtual void SendPointHit(const DamageInfo& hit) = 0;
    virtual void SendCloseFightHit(const DamageInfo& hit) = 0;
    virtual void SendVolumetricHit(const DamageInfo& hit) = 0;

    static void Install(HitRelay* relay) { s_installed = relay; }
    static HitRelay* Installed() { return s_installed; }

private:
    inline static HitRelay* s_installed = nullptr;
};

}  // namespace tvk
