// The ragdoll registry on every peer: entries under the owner at spawn, a replaced bike, leavers
// (host and dedicated server), the network's start and stop, and the server-only force re-enable.
#include <gtest/gtest.h>

#include "../bike/CrashFixture.h"

namespace {

using namespace crash_test;
using game::bike::RagdollActivator;

// Both bikes belong to client 1, so they compete for one registry key and the later one wins.
TEST(RagdollRegistry, ASecondMenuBikeStaysRegistered) {
    CrashPeers peers(1);
    const auto first = peers.spawn(1);
    const auto second = peers.spawn(1);
    for (std::size_t p = 0; p < 2; ++p)
        EXPECT_TRUE(peers.logged(p, "[RagdollManager] Overwriting existing ragdoll activator for client 1")) << p;
    // The older bike goes after it has lost the entry. Its removal must leave the entry alone,
    // since the entry now holds the second bike's activators; erasing by client id alone would
    // drop the bike still in use.
    peers.managers[0]->session().despawn(*peers.managers[0]->networkObject(first));
    peers.step(5);
    for (std::size_t p = 0; p < 2; ++p) {
        SCOPED_TRACE(p);
        EXPECT_EQ(peers.registry(p)->GetRagdollActivator(1), peers.crash(p, second));
        EXPECT_EQ(peers.registry(p)->GetPassengerRagdollActivator(1), peers.passenger(p, second));
    }
    // This bike does hold the entry, so now both the driver and the passenger entries disappear.
    peers.managers[0]->session().despawn(*peers.managers[0]->networkObject(second));
    peers.step(5);
    EXPECT_FALSE(peers.registry(0)->GetRagdollActivator(1));
    EXPECT_FALSE(peers.registry(0)->GetPassengerRagdollActivator(1));
    EXPECT_TRUE(peers.logged(0, "[RagdollManager] Unregistered ragdoll activator for client 1"));
    EXPECT_TRUE(peers.logged(0, "[RagdollManager] Unregistered passenger ragdoll activator for client 1"));
}

TEST(RagdollRegistry, ALeaverIsDroppedOnHostAndDedicatedServer) {
    for (bool dedicated : {false, true}) {
        SCOPED_TRACE(dedicated ? "dedicated server" : "host");
        CrashPeers peers(2, dedicated);
        // A dedicated server shifts the relation between client ids and peer indexes, so the index
        // is looked up. SIZE_MAX is the answer for a client that has no peer.
        const std::size_t leaver = peers.peerOf(2);
        ASSERT_NE(leaver, SIZE_MAX);
        const auto id = peers.spawn(2);
        // The bike outlives its first owner: the entry goes with the client, not the bike.
        peers.managers[0]->session().changeOwnership(*peers.managers[0]->networkObject(id), 1);
        peers.step(5);
        // The entry is still under client 2 although client 1 owns the bike by now: the key is the
        // owner at spawn and does not follow ownership.
        ASSERT_TRUE(peers.registry(0)->GetRagdollActivator(2));
        peers.managers[leaver]->shutdown();
        peers.step(10);
        // With the bike still present on the server, the loss of the entries can only come from
        // the client's disconnect, not from a despawn.
        EXPECT_TRUE(peers.crash(0, id));
        EXPECT_FALSE(peers.registry(0)->GetRagdollActivator(2));
        EXPECT_FALSE(peers.registry(0)->GetPassengerRagdollActivator(2));
        EXPECT_TRUE(peers.logged(0, "[RagdollManager] Client 2 disconnected"));
        const std::size_t other = peers.peerOf(1);
        EXPECT_TRUE(peers.registry(other)->GetRagdollActivator(2));  // a client hears only of itself
    }
}

TEST(RagdollRegistry, TheNetworkStoppingForgetsEveryEntry) {
    // One run stops the host and one the client, each in a new session, and only the stopped
    // peer's registry is examined.
    for (std::size_t peer : {0u, 1u}) {
        SCOPED_TRACE(peer == 0 ? "host" : "client");
        CrashPeers peers(1);
        EXPECT_TRUE(peers.logged(peer, "[RagdollManager] Network spawned successfully"));
        peers.spawn(0);
        peers.spawn(1);
        // Two bikes with different owners, ids 0 and 1, make two entries of each kind on either
        // peer. The check also keeps the later emptiness from passing on a registry that was never
        // filled.
        ASSERT_EQ(peers.registry(peer)->activeRagdolls.size(), 2u);
        ASSERT_EQ(peers.registry(peer)->activePassengerRagdolls.size(), 2u);
        peers.managers[peer]->shutdown();
        peers.step(2);
        EXPECT_TRUE(peers.registry(peer)->activeRagdolls.empty());
        EXPECT_TRUE(peers.registry(peer)->activePassengerRagdolls.empty());
    }
}

TEST(RagdollRegistry, OnlyTheServerForcesTheReEnable) {
    CrashPeers peers(1);
    const auto id = peers.spawn(1);
    peers.crash(1, id)->ForceActivateRagdoll();
    peers.step(5);
    // Made on the client's own registry, which must not lead to any change on the host.
    peers.registry(1)->ForceReEnableAllRagdolls();  // a client's call
    const net::RpcEntry* call = nullptr;
    for (const auto& e : peers.registry(0)->rpcs())
        if (e->name == "RagdollManager.ForceReEnableAllRagdollsServerRpc") call = e.get();
    ASSERT_TRUE(call);
    // Invoked on the host's registry with client 1 as sender and no arguments, so the refusal has
    // to come from the server's own look at the sender.
    call->invoke({}, {.sender = 1});  // the same, had it reached the server
    peers.step(5);
    EXPECT_TRUE(peers.crash(0, id)->isRagdollActivated());
    EXPECT_TRUE(peers.crash(1, id)->isRagdollActivated());
    // Tested before the host's own call below, so that a message found here could only stem from
    // the two client attempts.
    EXPECT_FALSE(peers.logged(0, "[RagdollManager] Force re-enabling all ragdolls"));

    // The same method on the host takes effect, and five steps bring the end of the crash to the
    // client too.
    peers.registry(0)->ForceReEnableAllRagdolls();
    peers.step(5);
    EXPECT_FALSE(peers.crash(0, id)->isRagdollActivated());
    EXPECT_FALSE(peers.crash(1, id)->isRagdollActivated());
    EXPECT_FALSE(peers.crash(0, id)->netIsRagdollActive.value());
}

TEST(RagdollRegistry, EntriesValidationAndReport) {
    // No clients: the host alone is enough for the registry's own bookkeeping.
    CrashPeers peers(0);
    auto& reg = *peers.registry(0);
    const auto a = peers.spawn(0);
    RagdollActivator* first = peers.crash(0, a);
    // A null activator removes whatever the client's entry holds, without the comparison that
    // protects a replaced bike's entry.
    reg.UnregisterRagdollActivator(0, nullptr);
    EXPECT_FALSE(reg.GetRagdollActivator(0));
    reg.RegisterRagdollActivator(0, first);
    // Null is refused with a message and creates no entry for client 3, so the validation that
    // follows sees just the good one.
    reg.RegisterRagdollActivator(3, nullptr);
    EXPECT_TRUE(peers.logged(0, "[RagdollManager] Cannot register null RagdollActivator"));
    EXPECT_FALSE(reg.GetRagdollActivator(3));
    EXPECT_TRUE(reg.ValidateAllRagdollComponents());
    // Taking the prefab away from the registered activator turns the result to false and names the
    // client and the field.
    first->characterRagdollPrefab.clear();
    EXPECT_FALSE(reg.ValidateAllRagdollComponents());
    EXPECT_TRUE(peers.logged(0, "[RagdollManager] Client 0: characterRagdollPrefab is null"));
    EXPECT_TRUE(peers.logged(0, "[RagdollManager] Component validation result: FAILED"));
    // With validation off the answer is true although the prefab is still cleared, so true does
    // not prove that the components were looked at.
    reg.enableValidation = false;
    EXPECT_TRUE(reg.ValidateAllRagdollComponents());
    const std::string info = reg.GetDebugInfo();
    // The newline is part of the match, so a count of 1 is not confused with 10.
    EXPECT_NE(info.find("  Active Driver Ragdolls: 1\n"), std::string::npos) << info;
    EXPECT_NE(info.find("      Character Ragdoll Prefab: NULL\n"), std::string::npos) << info;
    EXPECT_NE(info.find("  Validation Enabled: False\n"), std::string::npos) << info;

    reg.enableDebugLogging = false;
    // Earlier registrations have already logged this message, so the test compares with the count
    // so far instead of expecting zero.
    const int before = peers.count(0, "[RagdollManager] Registered ragdoll activator");
    reg.RegisterRagdollActivator(0, first);
    EXPECT_EQ(peers.count(0, "[RagdollManager] Registered ragdoll activator"), before);
}

}  // namespace
