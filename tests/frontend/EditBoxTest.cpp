// Tests of the text-entry box: the character limit, deleting, input-method composition, focus by
// touch and by Return, and what it draws (text or placeholder, caret).
#include "FrontendTestSupport.h"
#include "eng/EditBox.h"
#include "eng/Label.h"

using frontendtest::FrontendTest;

namespace {

// Drives one text-entry box through its own calls, through touches and through the dispatcher's
// text sink, then compares the text it keeps with the text it shows. The fixture puts the box
// alone in a running scene before each test, so positions in the tests are design coordinates
// against a known rectangle. Focus ties the parts together: a focused box is the dispatcher's text
// sink, and losing focus clears that sink.
class EditBoxTest : public FrontendTest {
  protected:
    void SetUp() override {
        FrontendTest::SetUp();
        auto scene = eng::Scene::create();
        auto box = eng::EditBox::create({200, 48}, "frame_black.png");
        box->setPosition(200, 240);  // centred: covers (100, 216) to (300, 264)
        box->setFont("fonts/Coda-Heavy.ttf", 20);
        box->setPlaceholder("no name");
        box->setPlaceholderFontColor({255, 185, 0, 128});
        box->setFontColor({255, 185, 0, 255});
        box_ = box.get();
        scene->addChild(box);
        run(scene);
    }
    // Borrowed: the scene's tree keeps the box alive once SetUp returns, so don't read through
    // this after the box has left its parent.
    eng::EditBox* box_ = nullptr;
};

TEST_F(EditBoxTest, TheLimitCountsCharactersNotBytes) {
    struct Case {
        const char* label;
        std::string typed;  // inserted one piece at a time, split at '|'
        std::string expected;
    };
    // SetUp sets no limit, so 16 is the box's default. Sixteen kana take 48 bytes in UTF-8; a
    // limit counted in bytes would stop after five of them.
    const std::string sixteenA(16, 'a');
    std::string sixteenKana;
    for (int i = 0; i < 16; ++i) sixteenKana += "\xE3\x81\x82";  // あ
    // The paste case inserts ten letters, then sixteen more, of which only "klmnop" fits. In the
    // control case the literal is split after \x7F because the following d would otherwise be read
    // as another hex digit.
    const Case cases[] = {
        {"a seventeenth character is refused", sixteenA + "|b", sixteenA},
        {"sixteen Japanese characters fit", sixteenKana, sixteenKana},
        {"a seventeenth Japanese character is refused", sixteenKana + "|\xE3\x81\x84", sixteenKana},
        {"a long paste keeps what fits", "abcdefghij|klmnopqrstuvwxyz", "abcdefghijklmnop"},
        {"control characters are dropped",
         "a\tb\nc\x7F"
         "d",
         "abcd"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        // One box serves all cases, so it is emptied first.
        box_->setText("");
        std::size_t start = 0;
        // Runs once per piece and leaves by the break when no bar remains. For sixteen letters
        // plus "|b", the bar is at 16, so the second piece starts at 17 and is "b".
        while (start <= c.typed.size()) {
            const std::size_t bar = c.typed.find('|', start);
            box_->insertText(
                c.typed.substr(start, bar == std::string::npos ? std::string::npos : bar - start));
            if (bar == std::string::npos) break;
            start = bar + 1;
        }
        EXPECT_EQ(box_->getText(), c.expected);
    }
    box_->setText(sixteenA + "xyz");
    EXPECT_EQ(box_->getText(), sixteenA) << "setText cuts to the limit";
    // Lowering the limit also cuts text the box already holds.
    box_->setMaxLength(3);
    EXPECT_EQ(box_->getText(), "aaa");
}

TEST_F(EditBoxTest, BackspaceRemovesOneWholeCharacter) {
    // One byte followed by a three-byte character: the first delete must take all three bytes, or
    // a broken sequence would stay behind the "a".
    box_->insertText("a\xE3\x81\x82");
    box_->deleteBackward();
    EXPECT_EQ(box_->getText(), "a");
    box_->deleteBackward();
    // The text is already empty here, and deleting again must leave it so.
    box_->deleteBackward();
    EXPECT_EQ(box_->getText(), "");
}

TEST_F(EditBoxTest, CompositionIsShownButOnlyCommittedTextIsKept) {
    box_->insertText("Ken");
    box_->setComposition("\xE3\x81\x8B");
    EXPECT_EQ(box_->getText(), "Ken");
    EXPECT_EQ(box_->displayedText(), "Ken\xE3\x81\x8B");
    box_->deleteBackward();  // the input method edits its own composition
    EXPECT_EQ(box_->getText(), "Ken");
    // Committing puts the new character in place of the pending composition, so the kana vanishes
    // from the displayed text instead of staying before it.
    box_->insertText("\xE5\x89\xA3");
    EXPECT_EQ(box_->getText(), "Ken\xE5\x89\xA3");
    EXPECT_EQ(box_->displayedText(), "Ken\xE5\x89\xA3");
}

TEST_F(EditBoxTest, AClickFocusesTheBoxAndAClickElsewhereOrReturnEndsTheInput) {
    auto& dispatcher = director().getEventDispatcher();
    int ended = 0;
    box_->onEditingDidEnd = [&](eng::EditBox&) { ++ended; };
    EXPECT_FALSE(box_->isFocused());
    // Inside the box, which spans 100 to 300 across and 216 to 264 up; the tap at (500, 400) is
    // outside it.
    tap(150, 240);
    EXPECT_TRUE(box_->isFocused());
    EXPECT_EQ(dispatcher.textInputSink(), box_);
    tap(500, 400);
    EXPECT_FALSE(box_->isFocused());
    EXPECT_EQ(dispatcher.textInputSink(), nullptr);
    EXPECT_EQ(ended, 1);

    // One unit inside the top right corner, so the touch area must reach the edges of the box.
    tap(299, 263);
    ASSERT_TRUE(box_->isFocused());
    // Typed through the dispatcher's sink rather than box_, which shows that the focused box
    // really receives the input.
    dispatcher.textInputSink()->insertText("Mo");
    dispatcher.textInputSink()->returnPressed();
    EXPECT_FALSE(box_->isFocused());
    EXPECT_EQ(dispatcher.textInputSink(), nullptr);
    // The count runs over both endings: one for the click elsewhere, one for Return.
    EXPECT_EQ(ended, 2);
    EXPECT_EQ(box_->getText(), "Mo");
}

TEST_F(EditBoxTest, AHiddenOrRemovedBoxTakesNoInput) {
    box_->setVisible(false);
    tap(150, 240);
    EXPECT_FALSE(box_->isFocused());
    box_->setVisible(true);
    tap(150, 240);
    ASSERT_TRUE(box_->isFocused());
    // Removed while focused: the dispatcher must drop its sink, or later typing would go to a box
    // that is no longer in the scene.
    box_->removeFromParent();
    EXPECT_EQ(director().getEventDispatcher().textInputSink(), nullptr);
}

TEST_F(EditBoxTest, ItDrawsThePlaceholderWhenEmptyAndABlinkingCaretWhileFocused) {
    EXPECT_TRUE(box_->isShowingPlaceholder());
    EXPECT_EQ(box_->displayedText(), "no name");
    EXPECT_FALSE(box_->isCaretShown());
    box_->focus();
    EXPECT_TRUE(box_->isCaretShown());
    // Sampled at 0, 30 and 60 ticks after focusing, the caret is on, off and on again.
    ticks(30);
    EXPECT_FALSE(box_->isCaretShown());
    ticks(30);
    EXPECT_TRUE(box_->isCaretShown());
    box_->insertText("Rin");
    EXPECT_FALSE(box_->isShowingPlaceholder());
    EXPECT_EQ(box_->displayedText(), "Rin");
    // The caret was last seen in its shown phase, so it is the loss of focus that hides it, not
    // the blink.
    box_->unfocus();
    EXPECT_FALSE(box_->isCaretShown());
}

TEST_F(EditBoxTest, TextBeyondTheLatinLettersIsDrawnWithAFontThatHasItsGlyphs) {
    struct Case {
        const char* text;
        const char* font;
        bool system;
    };
    // The font is chosen for the whole label: é stays in the bundled font, while a single Cyrillic
    // letter after "Ivan " moves all of the text to the system font. The empty text still has a
    // label, in the bundled font.
    const Case cases[] = {{"", "fonts/Coda-Heavy.ttf", false},
                          {"Ren\xC3\xA9", "fonts/Coda-Heavy.ttf", false},
                          {"\xE5\x89\xA3\xE5\xA3\xAB", "Meiryo", true},
                          {"Ivan \xD0\x98", "Meiryo", true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        box_->setText(c.text);
        ASSERT_NE(box_->textLabel(), nullptr);
        EXPECT_EQ(box_->textLabel()->getFont(), c.font);
        EXPECT_EQ(box_->textLabel()->isSystemFont(), c.system);
        // Changing the font keeps the size given in SetUp.
        EXPECT_EQ(box_->textLabel()->getFontSize(), 20.0f);
    }
}

}  // namespace
