/*
 * Gives service tests a fixture that owns the wire, the managers and the recorded messages. A test
 * adds managers and steppers, then drives them through Frame, either for a set time with Step or
 * until a condition holds with StepUntil. Each frame moves the clock first, then runs the
 * steppers, then the managers. Heard looks up what a manager has recorded so far.
 */
#pragma once
// Network managers and our services on the kit's in-memory wire, stepped together in frames of 100 ms on the
// wire's clock, with each manager's script messages recorded as "Name argument" lines.

#include "Runtime/BaseClasses/ObjectTestSupport.h"
#include "Runtime/Network/NetworkKit/NetworkKitMemoryTransport.h"
#include "Runtime/Network/NetworkManager.h"
#include "Runtime/Network/NetworkUtility.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace NetworkServicesTest
{
    class World : public ::testing::Test
    {
    protected:
        void SetUp() override { ObjectTest::StartClassRegistry(); }

        void TearDown() override
        {
            // Done here rather than left to the members' destructors: the list holds plain
            // pointers, and the managers' callbacks use this fixture, which is still whole at this
            // point.
            for (NetworkManager* manager : managers)
                DestroyObjectImmediate(manager);
            // The lister outlives the fixture, so without this the next test would see this one's
            // address.
            NetworkUtility::SetInterfaceListerForTests(nullptr);
        }

        std::unique_ptr<NetworkKit::Peer> MakePeer(const std::string& ip)
        {
            return std::make_unique<NetworkKit::Peer>(wire.MakeTransport(ip));
        }

        /// A manager whose own peer and service peers (the connection tester's) sit at the IP.
        NetworkManager* AddManager(const std::string& ip)
        {
            NetworkManager* manager = ObjectTest::Create<NetworkManager>(NetworkManager::kClassID);
            manager->UsePeer(MakePeer(ip));
            // The IP is captured by value because the factory may be called after AddManager has
            // returned.
            manager->SetServicePeerFactory([this, ip] { return MakePeer(ip); });
            manager->SetDebugLevel(2);
            // A message without an argument is recorded as its bare name, with no trailing space.
            manager->SetMessageSink(
                [this, manager](const MessageIdentifier& message, int32_t argument, bool hasArgument)
                {
                    messages[manager].push_back(hasArgument ? std::string(message.name) + " " + std::to_string(argument)
                                                            : std::string(message.name));
                });
            managers.push_back(manager);
            return manager;
        }

        bool Heard(NetworkManager* manager, const std::string& line)
        {
            // Whole lines are compared, so "Name" does not match "Name 3". For a manager that has
            // heard nothing, operator[] adds an empty list.
            const std::vector<std::string>& lines = messages[manager];
            return std::find(lines.begin(), lines.end(), line) != lines.end();
        }

        /// Whatever steps besides the managers each frame (the services).
        void AddStepper(std::function<void()> stepper) { steppers.push_back(std::move(stepper)); }

        void Frame()
        {
            wire.Advance(100);
            for (const std::function<void()>& stepper : steppers)
                stepper();
            for (NetworkManager* manager : managers)
                manager->Update();
        }

        void Step(uint64_t milliseconds)
        {
            // Rounds up to whole frames: 250 runs three of them, 300 ms on the wire, and 0 runs
            // none.
            for (uint64_t passed = 0; passed < milliseconds; passed += 100)
                Frame();
        }

        /// Frames until the condition holds; false after the limit.
        bool StepUntil(const std::function<bool()>& done, uint64_t limitMS = 10000)
        {
            for (uint64_t passed = 0; passed < limitMS; passed += 100)
            {
                // Tested before each frame, so a condition that already holds costs no time. The
                // default limit allows 100 frames.
                if (done())
                    return true;
                Frame();
            }
            // The last frame may have met the condition, so it is tested once more.
            return done();
        }

        /// The interfaces the public-address check sees: one with this address.
        void SetOwnAddress(const char* dotted)
        {
            NetworkUtility::InterfaceEntry entry;
            entry.name = "eth0";
            entry.hasAddress = true;
            entry.up = true;
            entry.ipv4 = true;
            NetworkKit::SystemAddress parsed;
            parsed.FromNumericString(dotted);
            entry.address = parsed.binaryAddress;
            // The lambda keeps its own copy of the entry, as it is called long after this method
            // ends. It replaces the list, so real interfaces do not show up.
            NetworkUtility::SetInterfaceListerForTests(
                [entry](std::vector<NetworkUtility::InterfaceEntry>& out)
                {
                    out = {entry};
                    return true;
                });
        }

        static NetworkKit::SystemAddress Address(const std::string& text)
        {
            NetworkKit::SystemAddress address;
            address.FromNumericString(text);
            return address;
        }

        // Declared first and so destroyed last, after the steppers and whatever they hold.
        NetworkKit::MemoryWire wire;
        std::vector<NetworkManager*> managers;
        std::map<NetworkManager*, std::vector<std::string>> messages;
        std::vector<std::function<void()>> steppers;
    };
} // namespace NetworkServicesTest
