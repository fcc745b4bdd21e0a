/*
 * Constructing a Manager registers it as the current instance, and destroying or resetting it must
 * leave the right registration behind. The tests share one registration, so the first begins by
 * clearing it.
 */
#include <gtest/gtest.h>

#include "foundation/Singleton.h"

namespace {

// A manager with a virtual table in front of its singleton base, as several engine managers have.
class Interface {
public:
    virtual ~Interface() = default;
    virtual int Answer() const = 0;
};

class Manager : public Interface, public Singleton<Manager> {
public:
    int Answer() const override { return 42; }
};

}  // namespace

TEST(Singleton, ConstructionRegistersAndDestructionClears)
{
    Singleton<Manager>::ResetInstance();
    EXPECT_EQ(Manager::getInstance(), nullptr);
    {
        Manager manager;
        // The Singleton base may lie at another address than the whole object, so this also checks
        // the pointer conversion.
        EXPECT_EQ(Manager::getInstance(), &manager);
        EXPECT_EQ(Manager::getInstancePtr(), &manager);
        EXPECT_EQ(Manager::getInstance()->Answer(), 42);
    }
    EXPECT_EQ(Manager::getInstance(), nullptr);
}

TEST(Singleton, DestroyingAReplacedManagerKeepsItsSuccessor)
{
    auto* first = new Manager;
    Manager second;
    EXPECT_EQ(Manager::getInstance(), &second);
    // Only the registered manager may clear the registration when it dies.
    delete first;
    EXPECT_EQ(Manager::getInstance(), &second);
}

TEST(Singleton, ResetForgetsTheRegistration)
{
    Manager manager;
    Singleton<Manager>::ResetInstance();
    EXPECT_EQ(Manager::getInstance(), nullptr);
}
