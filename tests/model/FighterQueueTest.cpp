// The control queue: order, serving only on entries that accept commands, the time-out and the
// chain counters.
#include "ModelTestSupport.h"

using namespace modeltest;

namespace {

class ControlQueue : public ModelTest {
  protected:
    void SetUp() override {
        ModelTest::SetUp();
        f = makeFighter(1);
        // Tap01, Tap02 and RightFlick01 start three moves of two entries: one that accepts no
        // command (count 1: 3 steps), then one that does.
        for (int code : {1, 2, 5}) {
            const int act = 1000 + code;
            f->ctrlMotion[0][code] = act;
            f->setMotion(act, makeMotion({{1, 0, 0}, {1, 0, 1}}, 100));
        }
    }
    std::unique_ptr<Fighter> f;
};

TEST_F(ControlQueue, CodesAreTakenInOrderOnePerStepOnlyWhileTheEntryAcceptsCommands) {
    for (int code : {1, 2, 5}) f->insertControlSeaquence(code);
    std::vector<std::pair<int, int>> started;  // (step, action)
    for (int step = 1; step <= 20; ++step) {
        const int before = f->curAct;
        EXPECT_TRUE(f->servePlayerQueue());
        if (f->curAct != before) started.emplace_back(step, f->curAct);
        f->updateMotion();
    }
    // 1001 at once; it accepts commands from its second entry, 3 steps later; and so on.
    const std::vector<std::pair<int, int>> expected = {{1, 1001}, {4, 1002}, {7, 1005}};
    EXPECT_EQ(started, expected);
    EXPECT_TRUE(f->ctrlQueue.empty());
}

TEST_F(ControlQueue, ACodeWaitsWhileTheMotionAcceptsNoCommand) {
    f->setMotion(1100, makeMotion({{10, 0, 0}, {0, 0, 1}}, 100));
    f->changeMotion(1100, false);
    f->insertControlSeaquence(1);
    for (int step = 0; step < 21; ++step) {
        EXPECT_FALSE(f->checkControlOK());
        f->servePlayerQueue();
        EXPECT_EQ(f->curAct, 1100);
        f->updateMotion();
    }
    EXPECT_TRUE(f->checkControlOK());
    f->servePlayerQueue();
    EXPECT_EQ(f->curAct, 1001);
}

TEST_F(ControlQueue, CheckControlOKNeedsAnEntryAndANonZeroCtrlable) {
    EXPECT_FALSE(f->checkControlOK());  // empty queue
    f->insertControlSeaquence(1);
    EXPECT_TRUE(f->checkControlOK());
    f->setMotion(1300, makeMotion({{1, 0, 2}}, 100));
    f->changeMotion(1300, true);
    EXPECT_TRUE(f->checkControlOK());  // any non-zero value
    f->ctrlMotion[0][1] = 1001;
    // ... but a change needs exactly 1, so the code is taken and the motion kept.
    EXPECT_TRUE(f->servePlayerQueue());
    EXPECT_EQ(f->curAct, 1300);
    EXPECT_TRUE(f->ctrlQueue.empty());
}

TEST_F(ControlQueue, ARefusedChangeIsReportedByServing) {
    Motion dear = makeMotion({{1, 0, 1}}, 100);
    dear.consumeStamina = 501;
    f->setMotion(1001, dear);
    f->insertControlSeaquence(1);
    EXPECT_FALSE(f->servePlayerQueue());
    EXPECT_EQ(f->curAct, 100);
}

TEST_F(ControlQueue, TheQueueTimesOutOnThe180thStepWithAnEntryWaiting) {
    f->insertControlSeaquence(1);
    for (int step = 1; step <= 179; ++step) EXPECT_FALSE(f->timeOutControlVariable()) << step;
    EXPECT_TRUE(f->timeOutControlVariable());
    EXPECT_EQ(f->queueWait, 180);
}

TEST_F(ControlQueue, WaitsOfSuccessiveCommandsAddUpUntilTheQueueIsReset) {
    f->insertControlSeaquence(1);
    for (int step = 0; step < 90; ++step) EXPECT_FALSE(f->timeOutControlVariable());
    f->getDataControlSeaquence();
    for (int step = 0; step < 50; ++step) EXPECT_FALSE(f->timeOutControlVariable());  // empty: not counted
    EXPECT_EQ(f->queueWait, 90);
    f->insertControlSeaquence(2);
    for (int step = 0; step < 89; ++step) EXPECT_FALSE(f->timeOutControlVariable());
    EXPECT_TRUE(f->timeOutControlVariable());

    f->resetControlSeaquence();
    EXPECT_EQ(f->queueWait, 0);
    EXPECT_TRUE(f->ctrlQueue.empty());
    EXPECT_EQ(f->ctrlQueue.capacity(), 0u);
    f->insertControlSeaquence(1);
    EXPECT_FALSE(f->timeOutControlVariable());
    EXPECT_EQ(f->queueWait, 1);
}

TEST_F(ControlQueue, InitControlVariableClosesBothChains) {
    f->tapCount = 2;
    f->flickCount = 1;
    f->tapChainStart = 3.5;
    f->flickChainStart = 4.0;
    f->insertControlSeaquence(1);
    f->initControlVariable();
    EXPECT_EQ(f->tapCount, 0);
    EXPECT_EQ(f->flickCount, 0);
    EXPECT_EQ(f->tapChainStart, -1.0);
    EXPECT_EQ(f->flickChainStart, -1.0);
    EXPECT_EQ(f->ctrlQueue.size(), 1u);  // the queue is not its business
}

TEST_F(ControlQueue, TakingFromAnEmptyQueueGivesAValueThatNamesNothing) {
    EXPECT_EQ(f->getDataControlSeaquence(), -1);
    EXPECT_TRUE(f->changeMotion_Ctrl(-1));
    EXPECT_EQ(f->curAct, 100);
}

}  // namespace
