// ActorProperties.h: the gameplay properties an actor takes from its template (health and base
// health so far). The actor owns them and deletes them with itself. Main thread.
#pragma once

class BaseActor;

class ActorProperties {
public:
    explicit ActorProperties(BaseActor* owner) : m_owner(owner) {}
    virtual ~ActorProperties();
    ActorProperties(const ActorProperties&) = delete;
    ActorProperties& operator=(const ActorProperties&) = delete;

    BaseActor* GetOwner() const { return m_owner; }
    float GetHealth() const { return m_health; }
    float GetBaseHealth() const { return m_base_health; }

private:
    BaseActor* m_owner;
    float m_health = 100.0f;
    float m_base_health = 100.0f;
};
