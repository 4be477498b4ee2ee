// Menus: both readers, the sub-menu settings taken from the top level, the
// margins, old titles' separators, and the geometry of a level.
#include "ObjectsFixture.h"
#include "objects/ObjMenu.h"

namespace {

class MenuTest : public ObjectsTest {
 protected:
  void SetUp() override {
    ObjectsTest::SetUp();
    MakeTitle();
    // Version 12 keeps the separator adjustment for old titles out of the way; the test that needs
    // it lowers the version to 11 itself.
    title_.m_nVersion = 12;
  }
  // Both strings go into the XML as they are, so they must already be well-formed markup. The
  // result is null when the reader rejects the menu, which the error tests rely on.
  CObjMenu* Menu(const std::string& attributes, const std::string& children = "") {
    const std::string xml = R"(<o><menu id="10" parent="2" )" + attributes + ">" + children + "</menu></o>";
    return LoadOne<CObjMenu>(xml.c_str());
  }
  // Flattens a menu tree into one line to compare: separators become "-" and sub-items follow
  // their parent in brackets, as in "File[Open], -".
  static std::string Items(const MenuItemList& items) {
    std::string text;
    for (const auto& item : items) {
      if (!text.empty()) text += ", ";
      text += item->IsSeparator() ? std::string("-") : item->m_strText.ToUtf8();
      if (!item->m_subItems.empty()) text += "[" + Items(item->m_subItems) + "]";
    }
    return text;
  }
  // Texts measure 8 pixels per character and 10 high, wrapped or not.
  static SIZE Measure(const WString& text, int) { return SIZE{8 * text.GetLength(), 10}; }
};

TEST_F(MenuTest, DefaultsAndTheTopLevelGivenToSubMenus) {
  CObjMenu fresh(&title_);
  EXPECT_EQ(fresh.m_top.nFlags, MENUSTYLE_HORIZONTAL | MENUSTYLE_OUTLINE);
  EXPECT_EQ(fresh.m_sub.nFlags, MENUSTYLE_VERTICAL | MENUSTYLE_OUTLINE);
  EXPECT_EQ(fresh.m_top.crBackground, 0xEEEEEEu);
  EXPECT_EQ(fresh.m_top.nYMargin, 8);
  EXPECT_EQ(fresh.m_sub.nYMargin, 5);
  EXPECT_EQ(fresh.m_top.font.lfHeight, -13);  // the title's font
  EXPECT_TRUE(fresh.HasClickAction());
  EXPECT_FALSE(fresh.CanResize());

  auto* menu = Menu(R"(resource="100" alignment="left" frameoutline="win3d" transparent="true")",
                    "<textcolor>0000FF</textcolor><bghlcolor>010203</bghlcolor><subtextcolor>00FF00</subtextcolor>"
                    "<font><height>20</height></font><height>30</height>");
  ASSERT_TRUE(menu);
  // No orientation: neither bit.
  EXPECT_EQ(menu->m_top.nFlags, MENUSTYLE_LEFT | MENUSTYLE_3D);
  // Sub-menus take over the alignment and frame of the top level but not its orientation: they are
  // vertical even though the top level has neither bit.
  EXPECT_EQ(menu->m_sub.nFlags, MENUSTYLE_LEFT | MENUSTYLE_3D | MENUSTYLE_VERTICAL);
  EXPECT_EQ(menu->m_top.crBackground, COLORREF(-1));
  EXPECT_EQ(menu->m_sub.crBackground, COLORREF(-1));
  // The XML writes colours as RRGGBB while a COLORREF holds red in the lowest byte, so "0000FF" is
  // stored as 0xFF0000 and "010203" as 0x030201.
  EXPECT_EQ(menu->m_top.crText, 0xFF0000u);
  EXPECT_EQ(menu->m_sub.crText, 0x00FF00u);
  EXPECT_EQ(menu->m_top.crHighlightBackground, 0x030201u);
  // Not everything is handed down: the highlight background and, below, the item height stay at -1
  // for sub-menus, while the font and the background picture are taken from the top level.
  EXPECT_EQ(menu->m_sub.crHighlightBackground, COLORREF(-1));
  EXPECT_EQ(menu->m_sub.font.lfHeight, menu->m_top.font.lfHeight);
  EXPECT_EQ(menu->m_top.nItemHeight, 30);
  EXPECT_EQ(menu->m_sub.nItemHeight, -1);
  EXPECT_EQ(menu->m_pSubBackground, Res(100));

  auto* own = Menu(R"(subalignment="right" subframeoutline="nooutline" subtransparent="true" menutype="toc" usetop="1"
                      notstartedimg="100" completedimg="999")",
                   "<subresource>101</subresource><subbgcolor>112233</subbgcolor>");
  ASSERT_TRUE(own);
  EXPECT_EQ(own->m_sub.nFlags, MENUSTYLE_RIGHT | MENUSTYLE_VERTICAL);
  // An explicit sub-menu colour wins over subtransparent="true", which alone would give -1.
  EXPECT_EQ(own->m_sub.crBackground, 0x332211u);
  EXPECT_EQ(own->m_pSubBackground, Res(101));
  EXPECT_EQ(own->m_nMenuType, MENUTYPE_TOC | MENUTYPE_USETOP);
  EXPECT_EQ(own->m_pNotStartedImage, Res(100));
  // An id that names no resource leaves the picture null and does not fail the load.
  EXPECT_EQ(own->m_pCompletedImage, nullptr);
  // An unknown menutype is passed over and gives no flags, unlike the attributes in the next test,
  // whose unknown values reject the whole menu.
  EXPECT_EQ(Menu(R"(menutype="contents")")->m_nMenuType, 0u);
}

TEST_F(MenuTest, ValuesOutsideTheListsAreErrors) {
  const std::pair<const char*, const char16_t*> cases[] = {
      {R"(orientation="diagonal")", u"orientation"},    {R"(alignment="middle")", u"alignment"},
      {R"(subalignment="middle")", u"alignment"},       {R"(frameoutline="double")", u"frameoutline"},
      {R"(subframeoutline="double")", u"frameoutline"},
  };
  // The sub-menu attributes report the name of their top-level counterpart, so "subalignment" is
  // expected as "alignment". The list is cleared for each row because it would otherwise still
  // hold the error of the row before.
  for (const auto& [attributes, name] : cases) {
    errors_.clear();
    EXPECT_EQ(Menu(attributes), nullptr) << attributes;
    EXPECT_EQ(errors_, std::vector<std::u16string>{name}) << attributes;
  }
}

TEST_F(MenuTest, Margins) {
  struct Case {
    std::string attributes, children;
    int32_t x, y, subX, subY;
  };
  // For the top level xmargin beats vertxmargin; without it the margin for the menu's own
  // orientation is used. Sub-menus take the vertical x margin, since they are vertical, unless
  // subxmargin is given. With nothing set their y margin ends at the top level's 8, not at the 5
  // of a fresh object.
  const Case cases[] = {
      {R"(orientation="vertical")", "<xmargin>4</xmargin><vertxmargin>9</vertxmargin>", 4, 8, 9, 8},
      {R"(orientation="vertical")", "<vertxmargin>9</vertxmargin><horizymargin>3</horizymargin>", 9, 3, 9, 3},
      {R"(orientation="horizontal")", "<vertxmargin>9</vertxmargin><horizxmargin>6</horizxmargin>", 6, 8, 9, 8},
      {"", "<xmargin>4</xmargin><subxmargin>2</subxmargin><subymargin>1</subymargin>", 4, 8, 2, 1},
      {"", "", 15, 8, 15, 8},
  };
  for (const Case& c : cases) {
    auto* menu = Menu(c.attributes, c.children);
    ASSERT_TRUE(menu) << c.children;
    EXPECT_EQ(
        (std::vector<int32_t>{menu->m_top.nXMargin, menu->m_top.nYMargin, menu->m_sub.nXMargin, menu->m_sub.nYMargin}),
        (std::vector<int32_t>{c.x, c.y, c.subX, c.subY}))
        << c.attributes << c.children;
  }
}

TEST_F(MenuTest, ItemsWithSubMenusLineBreaksAndSeparators) {
  auto* menu = Menu("", R"(<menuitem><name>Two\crlfLines</name><actionitem actiontaken="show" targetobject="3"/>
      <menuitem><name>Inner</name><menuitem><name>Deepest</name></menuitem></menuitem></menuitem>
      <menuitem separator="true"/><menuitem><name>Last</name></menuitem>)");
  ASSERT_TRUE(menu);
  // The text "\crlf" inside a name is turned into a real line break.
  EXPECT_EQ(Items(menu->m_items), "Two\r\nLines[Inner[Deepest]], -, Last");
  EXPECT_EQ(menu->m_items[0]->m_action.m_nKind, ACTION_SHOW);
  // Loading keeps only the id of the target; the pointer exists after this call. DropReferences
  // has to clear it again when the page is removed, or the action would point at a dead object.
  menu->ResolveReferences(&title_);
  EXPECT_EQ(menu->m_items[0]->m_action.m_pTargetObject, Page(3));
  menu->DropReferences(RemovedObjectSet{Page(3)});
  EXPECT_EQ(menu->m_items[0]->m_action.m_pTargetObject, nullptr);

  // Copies are deep.
  CObjMenu copy(&title_);
  copy = *menu;
  EXPECT_EQ(Items(copy.m_items), Items(menu->m_items));
  // Equal text with different item pointers shows that the copy owns its own tree.
  EXPECT_NE(copy.m_items[0].get(), menu->m_items[0].get());

  // Menus nested deeper than the reader allows are bad data.
  std::string deep;
  // Counting up to and including kMaxMenuDepth opens one level more than is allowed, the smallest
  // nesting that must fail.
  for (int i = 0; i <= kMaxMenuDepth; ++i) deep += "<menuitem>";
  for (int i = 0; i <= kMaxMenuDepth; ++i) deep += "</menuitem>";
  EXPECT_EQ(Menu("", deep), nullptr);
  EXPECT_EQ(errors_, std::vector<std::u16string>{u"menuitem"});
}

TEST_F(MenuTest, OldHorizontalMenusGiveSeparatorRoomToTheMargins) {
  const std::string items = R"(<menuitem><name>A</name></menuitem><menuitem separator="true"/>
      <menuitem><name>B</name></menuitem><menuitem><name>C</name></menuitem>)";
  const std::string at = "<possize><point><x>100</x><y>5</y></point><size><cx>50</cx><cy>20</cy></size></possize>";
  title_.m_nVersion = 11;
  // w = 16, n = 3, e = 3; d = 2: one pixel to the left.
  auto* outlined = Menu(R"(frameoutline="outline")", items + at);
  // The 16 pixels are shared among both margins of 3 items: 16 / 6 rounds up to 3, so the margin
  // grows from 15 to 18. That adds 18 pixels, 2 more than were freed, and half of this moves the
  // menu from 100 to 99.
  EXPECT_EQ(outlined->m_top.nXMargin, 18);
  EXPECT_EQ(outlined->m_nX, 99);
  // Without the outline: w = 11, e = 2, d = 1: it stays.
  auto* plain = Menu("", items + at);
  // Here 11 / 6 rounds up to 2, giving 17. The 12 added pixels exceed the 11 by 1, and half of 1
  // is 0 in whole numbers, so the position does not move.
  EXPECT_EQ(plain->m_top.nXMargin, 17);
  EXPECT_EQ(plain->m_nX, 100);
  // Vertical menus and current titles are left alone.
  EXPECT_EQ(Menu(R"(orientation="vertical")", items + at)->m_top.nXMargin, 15);
  title_.m_nVersion = 12;
  EXPECT_EQ(Menu(R"(frameoutline="outline")", items + at)->m_top.nXMargin, 15);
  // Only separators: unchanged.
  title_.m_nVersion = 11;
  // Without a text item there is no margin that could take the room, and the item count must not
  // be used as a divisor.
  EXPECT_EQ(Menu("", R"(<menuitem separator="true"/>)")->m_top.nXMargin, 15);
}

TEST_F(MenuTest, LevelGeometry) {
  CObjMenu menu(&title_);
  MenuItemList items;
  items.push_back(std::make_unique<CMenuItem>(WString(u"1")));
  items.push_back(std::make_unique<CMenuItem>(WString(u"12")));
  std::vector<RECT> rects;
  SIZE size{};
  MenuStyle style = menu.m_top;
  menu.LayoutItems(&title_, &size, style, items, rects, false, Measure);
  ASSERT_EQ(rects.size(), 2u);
  EXPECT_EQ(rects[0].left, 0);
  // One character is 8 pixels wide plus a margin of 15 on both sides: 38. The second item is 16 +
  // 30 = 46 wide and so ends at 84. The height is 10 + 2 * 8 = 26.
  EXPECT_EQ(rects[0].right, 38);
  EXPECT_EQ(rects[1].left, 38);
  EXPECT_EQ(rects[1].right, 84);
  EXPECT_EQ(rects[1].bottom, 26);
  EXPECT_EQ(size.cx, 84);
  EXPECT_EQ(size.cy, 26);

  // A separator with the outline frame takes no room.
  auto separator = std::make_unique<CMenuItem>();
  separator->m_nFlags = MENUITEM_SEPARATOR;
  items.insert(items.begin() + 1, std::move(separator));
  menu.LayoutItems(&title_, &size, style, items, rects, false, Measure);
  ASSERT_EQ(rects.size(), 3u);
  EXPECT_EQ(rects[1].right - rects[1].left, 0);
  EXPECT_EQ(rects[1].bottom, 26);
  EXPECT_EQ(size.cx, 84);

  // A table-of-contents menu with a completed picture leaves room for it.
  menu.m_nMenuType = MENUTYPE_TOC;
  menu.m_pCompletedImage = Res(100);
  menu.LayoutItems(&title_, &size, style, items, rects, false, Measure);
  // The picture adds 20 pixels to each text item: 38 becomes 58 and 46 becomes 66.
  EXPECT_EQ(rects[0].right, 58);
  EXPECT_EQ(rects[2].right - rects[2].left, 66);
  // The picture stays set, so the plain widths expected below also show that it counts only for a
  // table-of-contents menu.
  menu.m_nMenuType = 0;

  // Vertical: one below the other, all as wide as the widest; without the
  // outline frame a separator is 5 pixels high.
  menu.LayoutItems(&title_, &size, style, items, rects, true, Measure);
  EXPECT_EQ(rects[2].top, 26);
  EXPECT_EQ(rects[0].right, 46);
  EXPECT_EQ(size.cx, 46);
  EXPECT_EQ(size.cy, 52);
  // The direction comes from the bool argument, so clearing the flags removes just the outline
  // frame here. The separator then adds its 5 pixels: 26 + 5 = 31 for the next item and 52 + 5 =
  // 57 in all.
  style.nFlags = 0;
  menu.LayoutItems(&title_, &size, style, items, rects, true, Measure);
  EXPECT_EQ(rects[2].top, 31);
  EXPECT_EQ(size.cy, 57);

  // Item widths below 30 use a margin of 1; heights fix the y margin.
  struct Case {
    int32_t width, height;
    LONG itemWidth, itemHeight;
  };
  // A value of -1 means the size is measured: width -1 gives the 38 from above. At width 25 the
  // usual margins would leave 25 - 30 = -5 pixels for the text, which is why narrow items need the
  // small one.
  for (const Case& c : {Case{25, -1, 25, 26}, Case{30, -1, 30, 26}, Case{40, 12, 40, 12}, Case{-1, 14, 38, 14}}) {
    style.nItemWidth = c.width;
    style.nItemHeight = c.height;
    menu.LayoutItems(&title_, &size, style, items, rects, false, Measure);
    EXPECT_EQ(rects[0].right - rects[0].left, c.itemWidth) << c.width << "x" << c.height;
    EXPECT_EQ(rects[0].bottom - rects[0].top, c.itemHeight) << c.width << "x" << c.height;
  }

  items.clear();
  menu.LayoutItems(&title_, &size, style, items, rects, false, Measure);
  // A level without items still gets a size of 100 by 20, and the rectangles of the previous call
  // are dropped.
  EXPECT_EQ(size.cx, 100);
  EXPECT_EQ(size.cy, 20);
  EXPECT_TRUE(rects.empty());
}

TEST_F(MenuTest, MeasuredTextWraps) {
  const LOGFONTW font = CObjMenu(&title_).m_top.font;
  const SIZE one = MeasureText(WString(u"Chapter"), 0, font);
  // The bounds are loose because the real font is measured here, unlike the fixed sizes of
  // Measure, and its metrics can differ between systems.
  EXPECT_GT(one.cx, 10);
  EXPECT_GT(one.cy, 5);
  // The width has room for one word but not for two, so the second has to go to a new line and the
  // text grows taller.
  const SIZE two = MeasureText(WString(u"Chapter Chapter"), one.cx + 2, font);
  EXPECT_GT(two.cy, one.cy);
}

TEST_F(MenuTest, LegacyRecord) {
  // Builds one item record. Sub-item records go inside the frame of their parent, right after
  // their count, so skipping the parent skips them as well.
  auto item = [](const char* text, uint32_t flags, const Bytes& subs = Bytes(), uint32_t count = 0) {
    Bytes body;
    body.Str(text).U32(20).I32(ACTION_GOTO).I32(TARGET_NEXTPAGE).I32(0).U32(0).U32(flags).U32(count).Append(subs);
    return body.Framed();
  };
  Bytes record = ContentPart(10, 2, 1, 2, 300, 20, Bytes(), 0, 100);
  // The colours get distinct values to pin their order: the first is read back as the background
  // and the sixth as the separator colour.
  record.U32(1).U32(2).U32(3).U32(4).U32(5).U32(6);
  record.Raw(std::string(60, '\0'));
  record.U32(MENUSTYLE_HORIZONTAL);
  record.U32(2).Append(item("File", 0, item("Open", 0), 1)).Append(item("", MENUITEM_SEPARATOR));
  // The four margins come after the items, x before y and the top level before the sub-menus.
  record.I32(7).I32(8).I32(9).I32(10);
  record.U32(11).U32(12).U32(13).U32(14).U32(15).U32(16);
  record.Raw(std::string(60, '\0'));
  record.U32(MENUSTYLE_HORIZONTAL | MENUSTYLE_FRAME).I32(101);
  auto* menu = ReadRecord<CObjMenu>(record);
  EXPECT_EQ(menu->m_top.crBackground, 1u);
  EXPECT_EQ(menu->m_top.crSeparator, 6u);
  EXPECT_EQ(menu->m_top.nFlags, MENUSTYLE_HORIZONTAL);
  EXPECT_EQ(Items(menu->m_items), "File[Open], -");
  EXPECT_EQ(menu->m_items[0]->m_action.m_nKind, ACTION_GOTO);
  EXPECT_EQ(
      (std::vector<int32_t>{menu->m_top.nXMargin, menu->m_top.nYMargin, menu->m_sub.nXMargin, menu->m_sub.nYMargin}),
      (std::vector<int32_t>{7, 8, 9, 10}));
  EXPECT_EQ(menu->m_sub.crBackground, 11u);
  // The record stores a horizontal sub-menu style, but the reader replaces the orientation with
  // vertical and keeps the frame bit.
  EXPECT_EQ(menu->m_sub.nFlags, MENUSTYLE_VERTICAL | MENUSTYLE_FRAME);
  EXPECT_EQ(menu->m_pSubBackground, Res(101));
  // Reading the menu also marks the resources it uses as backgrounds, the one from the content
  // part and the one for the sub-menus.
  EXPECT_EQ(Res(100)->m_nFlags & RESFLAG_BACKGROUND, RESFLAG_BACKGROUND);
  EXPECT_EQ(Res(101)->m_nFlags & RESFLAG_BACKGROUND, RESFLAG_BACKGROUND);

  // Old vertical menus take the sub-menu margins for the top level too.
  Bytes old = ContentPart(11, 2, 1, 2, 300, 20);
  old.U32(0).U32(0).U32(0).U32(0).U32(0).U32(0).Raw(std::string(60, '\0')).U32(MENUSTYLE_VERTICAL).U32(0);
  old.I32(7).I32(8).I32(9).I32(10);
  // The second argument makes this a version 9 title: the stored 7 and 8 are replaced by the
  // sub-menu's 9 and 10. The record may also end after the margins.
  auto* older = ReadRecord<CObjMenu>(old, 9);
  EXPECT_EQ(older->m_top.nXMargin, 9);
  EXPECT_EQ(older->m_top.nYMargin, 10);
}

TEST_F(MenuTest, HostileLegacyItems) {
  // Items nested past the reader's depth are passed over by their length;
  // counts beyond the record stop at its end.
  Bytes nested;
  // Builds from the innermost item outwards, each pass framing the previous one. Except for the
  // innermost, every item claims 0xFFFFFFFF sub-items although one follows, so the reader has to
  // stop at the end of the data and not trust the count.
  for (int level = 0; level < kMaxMenuDepth + 6; ++level) {
    Bytes body;
    body.Str("x").U32(20).I32(ACTION_NONE).I32(0).I32(0).U32(0).U32(0);
    body.U32(level == 0 ? 0 : 0xFFFFFFFF).Append(nested);
    nested = body.Framed();
  }
  Bytes record = ContentPart(10, 2, 1, 2, 300, 20);
  record.U32(0).U32(0).U32(0).U32(0).U32(0).U32(0).Raw(std::string(60, '\0')).U32(0);
  record.U32(0xFFFFFFFF).Append(nested);
  auto* menu = ReadRecord<CObjMenu>(record);
  int depth = 0;
  // Follows the first item of each level down to an empty list. The 6 surplus levels are cut off
  // and the menu still loads, whereas the XML reader rejects a menu that is too deep.
  for (const MenuItemList* level = &menu->m_items; !level->empty(); level = &level->front()->m_subItems) ++depth;
  EXPECT_EQ(depth, kMaxMenuDepth);
}

}  // namespace
