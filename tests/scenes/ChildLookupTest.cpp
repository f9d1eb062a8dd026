// The checked lookup of a child by tag: the child itself when it is there, else one log line
// naming the tag and a stand-in that takes the caller's calls outside the tree.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ChildLookup.h"
#include "eng/Log.h"
#include "eng/Sprite.h"

namespace {

class ChildLookup : public ::testing::Test {
  protected:
    void SetUp() override {
        previous_ =
            eng::setLogSink([this](eng::LogLevel, const std::string& line) { lines.push_back(line); });
    }
    void TearDown() override { eng::setLogSink(previous_); }
    std::vector<std::string> lines;

  private:
    eng::LogSink previous_;
};

TEST_F(ChildLookup, FindsThePresentChildWithoutALogLine) {
    auto parent = eng::Node::create();
    auto child = eng::Sprite::create();
    parent->addChild(child, 0, 7);
    EXPECT_EQ(&childByTag<eng::Sprite>(parent.get(), 7), child.get());
    EXPECT_TRUE(lines.empty());
}

TEST_F(ChildLookup, AMissingChildOrParentLogsOnceAndGivesAStandInOutsideTheTree) {
    auto parent = eng::Node::create();
    parent->setTag(3);
    parent->addChild(eng::Node::create(), 0, 1);
    eng::Node& missing = childByTag(parent.get(), 5);
    missing.setVisible(false);  // goes nowhere
    EXPECT_EQ(missing.getParent(), nullptr);
    EXPECT_TRUE(parent->getChildByTag(1)->isVisible());
    childByTag<eng::Sprite>(nullptr, 9).setOpacity(0);
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_NE(lines[0].find("node 3 has no child with tag 5"), std::string::npos) << lines[0];
    EXPECT_NE(lines[1].find("tag 9"), std::string::npos) << lines[1];
}

}  // namespace
