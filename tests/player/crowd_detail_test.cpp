/*
 * Checks the order and labels of the crowd detail choices, and that a choice made in play is
 * stored and decides from the next frame which members are drawn in low detail.
 */
#include <gtest/gtest.h>

#include "player/crowd_detail.h"
#include "player/player_fixture.h"

using namespace throng;
using namespace throng::test;

TEST(CrowdDetail, ChoicesStepUpToEveryMemberAndRoundAgain) {
    struct Case {
        int from, next;
        const char* label;
    };
    // A value between two choices goes to the next larger one, so 1500 skips 1000 and gives every
    // member.
    const Case cases[] = {
        {200, 1000, "200"},
        {1000, kEveryMember, "1 000"},
        {kEveryMember, 200, "every member"},
        {3, 200, "3"}, // a level's own value steps to the next choice
        {1500, kEveryMember, "1 500"},
        {123456, kEveryMember, "123 456"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.from);
        EXPECT_EQ(nextCrowdDetail(c.from), c.next);
        EXPECT_EQ(crowdDetailLabel(c.from), c.label);
    }
}

TEST_F(PlayerFixture, AChosenCrowdDetailIsStoredAndDrawnAtOnce) {
    build(12);
    run();
    ASSERT_EQ(pb->crowd, 7);
    EXPECT_EQ(crowdDetailInPlay(scene), 200);
    chooseCrowdDetail(scene, 2);
    EXPECT_EQ(stored("CrowdDetail"), 2);
    run();
    EXPECT_EQ(crowdDetailInPlay(scene), 2);
    // The detail is the last index drawn in full: 2 keeps members 0, 1 and 2 in full and makes 3
    // to 6 cheap.
    for (std::size_t i = 0; i < 7; ++i)
        EXPECT_EQ(follower(*pb->totalCrowd[i]).myColor->lowDetail, i > 2) << i;
    chooseCrowdDetail(scene, kEveryMember);
    run();
    for (GameObject* m : pb->totalCrowd) EXPECT_FALSE(follower(*m).myColor->lowDetail);
}
