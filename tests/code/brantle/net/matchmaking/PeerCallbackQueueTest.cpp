/*
 * Checks the order in which queued callbacks run, what a delivery for one operation may take, what
 * removals leave alone, and how the operation list cancels joins and counts. The harness callbacks
 * append a text to Seen, so one comparison shows both the order and what was dropped. Delivery
 * gets a null peer, which these callbacks never touch.
 */
#include "code/brantle/net/matchmaking/PeerCallbackQueue.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {
struct QueueHarness
{
    PeerCallbackQueue Queue;
    std::vector<std::string> Seen;
    int Depth = 0;
    // The callback keeps a pointer to the harness, so the harness must stay where it is while
    // records are queued.
    std::function<void(MatchPeer*)> Note(const std::string& text)
    {
        return [this, text](MatchPeer*) { Seen.push_back(text); };
    }
};
} // namespace

TEST(PeerCallbackQueueTest, DeliversInOrderAndCallbacksQueuedDuringTheWalkLast)
{
    QueueHarness h;
    EXPECT_EQ(h.Queue.Add(kPeerJoinRoom, 4, h.Note("join")), 4);
    h.Queue.Add(kPeerPlayerJoined, -1, [&h](MatchPeer*) {
        h.Seen.push_back("joined");
        EXPECT_EQ(h.Depth, 1);
        // A callback's new operation fails at once: its result comes in the same walk.
        h.Queue.Add(kPeerJoinRoom, 5, h.Note("refused"));
    });
    h.Queue.Add(kPeerRoomMessage, -1, h.Note("message"));
    // Without a callback nothing is queued: the four deliveries counted below are join, joined,
    // message and refused.
    EXPECT_EQ(h.Queue.Add(kPeerRoomMessage, -1, nullptr), -1);
    EXPECT_TRUE(h.Queue.HasOperation(4));
    h.Queue.Deliver(nullptr, -1, &h.Depth);
    EXPECT_EQ(h.Seen, (std::vector<std::string>{"join", "joined", "message", "refused"}));
    EXPECT_EQ(h.Queue.Size(), 0u);
    EXPECT_EQ(h.Queue.DeliveredCount(), 4u);
    EXPECT_EQ(h.Depth, 0);
    EXPECT_FALSE(h.Queue.HasOperation(4));
}

TEST(PeerCallbackQueueTest, DeliveryForOneOperationTakesItsRecordOrADisconnectOnly)
{
    QueueHarness h;
    h.Queue.Add(kPeerRoomMessage, -1, h.Note("message"));
    h.Queue.Add(kPeerJoinRoom, 7, h.Note("join 7"));
    h.Queue.Add(kPeerJoinRoom, 8, h.Note("join 8"));
    h.Queue.Add(kPeerDisconnected, -1, h.Note("gone"));
    // Three calls for operation 8 yield its own record and the disconnect, each once. The message
    // and the join of operation 7 stay queued until the walk with -1, which takes whatever is
    // left.
    h.Queue.Deliver(nullptr, 8, &h.Depth);
    h.Queue.Deliver(nullptr, 8, &h.Depth);
    h.Queue.Deliver(nullptr, 8, &h.Depth);
    EXPECT_EQ(h.Seen, (std::vector<std::string>{"join 8", "gone"}));
    h.Queue.Deliver(nullptr, -1, &h.Depth);
    EXPECT_EQ(h.Seen, (std::vector<std::string>{"join 8", "gone", "message", "join 7"}));
}

TEST(PeerCallbackQueueTest, RemovalsSpareTheRecordBeingDelivered)
{
    QueueHarness h;
    int server = 0;
    h.Queue.Add(kPeerListing, 1, [&h](MatchPeer*) {
        h.Seen.push_back("listing");
        // Both removals run from inside the record they match. They drop the waiting "listing 2",
        // but the running callback must survive, since its captures are still in use.
        h.Queue.RemoveKind(kPeerListing);
        h.Queue.Clear();
    });
    h.Queue.Add(kPeerListing, 1, h.Note("listing 2"));
    h.Queue.Deliver(nullptr, -1, &h.Depth);
    EXPECT_EQ(h.Seen, std::vector<std::string>{"listing"});

    // The address of the int serves as an identity to compare; no ServerRecord lies behind it, so
    // it must not be read through.
    h.Queue.Add(kPeerListing, 2, h.Note("a"), reinterpret_cast<const ServerRecord*>(&server));
    h.Queue.Add(kPeerListing, 2, h.Note("b"));
    h.Queue.RemoveListingOfServer(reinterpret_cast<const ServerRecord*>(&server));
    h.Queue.Deliver(nullptr, -1, &h.Depth);
    EXPECT_EQ(h.Seen, (std::vector<std::string>{"listing", "b"}));
}

TEST(PeerCallbackQueueTest, OperationsCancelTheFirstJoinOfARoomAndCount)
{
    PeerOperationList list;
    PeerOperation* keys = list.Add(nullptr, kPeerOpRoomKeys, nullptr, 1);
    keys->RoomKind = 2;
    PeerOperation* first = list.Add(nullptr, kPeerOpCreateStaging, nullptr, 2);
    first->RoomKind = 2;
    PeerOperation* second = list.Add(nullptr, kPeerOpJoinRoom, nullptr, 3);
    second->RoomKind = 2;
    // The keys operation is first in the list but is no join. Creating a staging room counts as
    // one, so it is cancelled and the later join of the same room is left alone.
    EXPECT_TRUE(list.CancelJoins(2));
    EXPECT_FALSE(keys->Cancelled);
    EXPECT_TRUE(first->Cancelled);
    EXPECT_FALSE(second->Cancelled);
    EXPECT_FALSE(list.CancelJoins(0));
    list.Remove(first);
    EXPECT_FALSE(list.Contains(first));
    EXPECT_TRUE(list.HasId(3));
    list.Clear();
    EXPECT_EQ(list.AddedCount(), 3u);
    // One by Remove and two by Clear.
    EXPECT_EQ(list.RemovedCount(), 3u);
}
