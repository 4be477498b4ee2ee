// Audio and video objects: their readers, media events, the skin in the URL
// and the player predicates.
#include "objects/ObjMedia.h"

#include "ObjectsFixture.h"
#include "objects/MediaFileRules.h"

namespace {

class ObjMediaTest : public ObjectsTest {
 protected:
  // Resource `id` with the given file path and flags.
  CRes* AddRes(int32_t id, const char16_t* path, uint32_t flags = 0) {
    if (!title_.m_pRoot) MakeTitle();
    auto* res = new CRes();
    res->m_nId = id;
    res->m_strFullPath = WString(path);
    res->m_nFlags = flags;
    title_.m_resources.push_back(res);
    return res;
  }

  // A media event record: length, name, item record, time text, time.
  static Bytes EventRecord(std::string_view name, int32_t kind, std::string_view timeText, int32_t time) {
    Bytes body;
    body.Str(name).Append(Bytes().I32(kind).Framed()).Str(timeText).I32(time);
    return body.Framed();
  }
};

TEST_F(ObjMediaTest, AudioXml) {
  AddRes(200, u"c:\\t\\song.ra");
  auto* audio = LoadOne<CObjAudio>(R"(<o><audio id="10" parent="2" resource="200" display="newimage"
      audiotype="streamingflv" loop="true" autostart="1" imgresource="101" skin="100" caption="-1">
      <url>http://example.org/a.mp3</url><controlbarheight>24</controlbarheight>
      <reference id="5"><reftitle>Song</reftitle></reference>
      <mediaevent><name>a\crlfb</name><value>1500</value><strtime>0:01.5</strtime>
        <actionitem actiontaken="goto"/></mediaevent>
      <mediaevent><name>second</name></mediaevent>
    </audio></o>)");
  ASSERT_TRUE(audio);
  EXPECT_EQ(audio->GetKind(), uint32_t(CONTENT_AUDIO));
  EXPECT_EQ(audio->m_nDisplay, AUDIODISPLAY_NEWIMAGE);
  EXPECT_EQ(audio->m_nStreamType, AUDIOTYPE_STREAMINGFLV);
  EXPECT_EQ(audio->m_bLoop, 1);
  EXPECT_EQ(audio->m_bAutoStart, 1);
  EXPECT_EQ(audio->m_pImage, Res(101));
  EXPECT_EQ(audio->m_pSkin, Res(100));
  EXPECT_EQ(audio->m_pCaption, reinterpret_cast<CRes*>(intptr_t(-1)));
  EXPECT_EQ(audio->m_nControlBarHeight, 24);
  EXPECT_EQ(audio->m_reference.m_strTitle, u"Song");
  ASSERT_EQ(audio->m_events.size(), 2u);
  EXPECT_EQ(audio->m_events[0]->m_strName.str(), u"a\r\nb");
  EXPECT_EQ(audio->m_events[0]->m_nTime, 1500);
  EXPECT_EQ(audio->m_events[0]->m_strTime.str(), u"0:01.5");
  EXPECT_NE(audio->m_events[0]->m_action.m_nKind, CActionItem().m_nKind);
  EXPECT_TRUE(audio->CanResize());
  EXPECT_TRUE(audio->HasDisplayArea());
  EXPECT_TRUE(audio->UsesStreamUrl());
  EXPECT_TRUE(audio->UsesFlashStream());
  EXPECT_TRUE(audio->IsRealMedia());  // from the resource's file
  EXPECT_FALSE(audio->IsFlashPlayable());
  EXPECT_TRUE(audio->IsTimed());
  EXPECT_TRUE(audio->HasClickAction());
  EXPECT_TRUE(audio->IsPluginWindow());

  // Saving puts the skin back into the URL.
  EXPECT_EQ(audio->GetRecordSize(), 0u);
  EXPECT_EQ(audio->m_strUrl.str(), u"#64#http://example.org/a.mp3");

  auto* hidden = LoadOne<CObjAudio>(R"(<o><audio id="11" parent="2" display="none" skin="77"/></o>)");
  ASSERT_TRUE(hidden);
  EXPECT_FALSE(hidden->HasDisplayArea());
  EXPECT_FALSE(hidden->CanResize());
  EXPECT_EQ(hidden->m_pSkin, nullptr);  // no resource 77: left as it was
  EXPECT_EQ(LoadOne<CObjAudio>(R"(<o><audio id="12" parent="2" display="Controller"/></o>)"), nullptr);
  EXPECT_EQ(LoadOne<CObjAudio>(R"(<o><audio id="13" parent="2" audiotype="youtube"/></o>)"), nullptr);
  EXPECT_EQ(errors_, (std::vector<std::u16string>{u"display", u"audiotype"}));
}

TEST_F(ObjMediaTest, AudioStreamPredicates) {
  AddRes(200, u"a.mp3");
  auto* audio = LoadOne<CObjAudio>(R"(<o><audio id="10" parent="2" resource="200" audiotype="streamingflv"/></o>)");
  ASSERT_TRUE(audio);
  EXPECT_FALSE(audio->UsesFlashStream());  // no URL
  EXPECT_TRUE(audio->IsFlashPlayable());
  EXPECT_FALSE(audio->IsRealMedia());
  audio->m_nStreamType = AUDIOTYPE_REAL;
  audio->m_strUrl = WString(u"rtsp://host/a");
  EXPECT_TRUE(audio->IsRealMedia());
}

TEST_F(ObjMediaTest, VideoOverlayController) {
  AddRes(200, u"a.flv");
  AddRes(201, u"a.mov");
  AddRes(202, u"a.mp4", RESFLAG_FLASHVIDEO);
  AddRes(203, u"a.MP4");
  const std::pair<const char*, int32_t> cases[] = {
      {R"(<video resource="200"/>)", 1},
      {R"(<video resource="201"/>)", 0},
      {R"(<video resource="200" displaycontroller="false"/>)", 0},
      {R"(<video resource="202"/>)", 1},
      {R"(<video resource="203"/>)", 0},
      {R"(<video videotype="youtube"><url>http://example.org/v</url></video>)", 1},
      {R"(<video videotype="youtube"/>)", 0},
      {R"(<video videotype="streamingflv"><url>rtmp://h/a</url></video>)", 1},
      {R"(<video resource="201" displayoverlaycontroller="true"/>)", 1},
      {R"(<video resource="200" displayoverlaycontroller="false"/>)", 0},
  };
  int32_t id = 10;
  for (const auto& [element, overlay] : cases) {
    std::string xml(element);
    xml.insert(6, " id=\"" + std::to_string(id++) + "\" parent=\"2\"");
    auto* video = LoadOne<CObjVideo>(("<o>" + xml + "</o>").c_str());
    ASSERT_TRUE(video) << element;
    EXPECT_EQ(video->m_bOverlayController, overlay) << element;
  }

  auto* site = LoadOne<CObjVideo>(R"(<o><video id="30" parent="2" videotype="youtube"><url>x</url></video></o>)");
  ASSERT_TRUE(site);
  EXPECT_TRUE(site->UsesStreamUrl());
  EXPECT_TRUE(site->IsVideoSiteLink());
  EXPECT_FALSE(site->IsStreamingFlv());
  EXPECT_FALSE(site->IsRealMedia());
  EXPECT_TRUE(site->IsPluginWindow());
  EXPECT_EQ(LoadOne<CObjVideo>(R"(<o><video id="31" parent="2" videotype="YouTube"/></o>)"), nullptr);
  EXPECT_EQ(errors_, (std::vector<std::u16string>{u"videotype"}));
}

TEST_F(ObjMediaTest, LegacyRecords) {
  AddRes(26, u"skin.swf");
  Bytes audioRecord = ContentPart(10, 2, 0, 0, 20, 20);
  audioRecord.I32(AUDIODISPLAY_SPEAKER).I32(1).Append(Bytes().I32(0).Framed()).I32(AUDIOTYPE_WMS);
  audioRecord.Str("#1A#mms://host/a").I32(1).U32(2);
  audioRecord.Append(EventRecord("a\\crlfb", 1, "1s", 1000)).Append(EventRecord("e2", 0, "", 2000));
  audioRecord.I32(100).I32(101);
  auto* audio = ReadRecord<CObjAudio>(audioRecord);
  EXPECT_EQ(audio->m_nDisplay, AUDIODISPLAY_SPEAKER);
  EXPECT_EQ(audio->m_bLoop, 1);
  EXPECT_EQ(audio->m_nStreamType, AUDIOTYPE_WMS);
  EXPECT_EQ(audio->m_strUrl.str(), u"mms://host/a");
  EXPECT_EQ(audio->m_pSkin, Res(26));
  EXPECT_EQ(audio->m_bAutoStart, 1);
  ASSERT_EQ(audio->m_events.size(), 2u);
  EXPECT_EQ(audio->m_events[0]->m_strName.str(), u"a\\crlfb");  // kept as stored
  EXPECT_EQ(audio->m_events[0]->m_action.m_nKind, 1);
  EXPECT_EQ(audio->m_events[1]->m_nTime, 2000);
  EXPECT_EQ(audio->m_pImage, Res(100));
  EXPECT_EQ(audio->m_pCaption, Res(101));

  // Ending after the events: no image, no caption. Ending at the URL: the
  // skin prefix stays in it.
  Bytes shortAudio = ContentPart(11, 2, 0, 0, 20, 20);
  shortAudio.I32(0)
      .I32(0)
      .Append(Bytes().I32(0).Framed())
      .I32(0)
      .Str("#1A#x")
      .I32(0)
      .U32(1)
      .Append(EventRecord("e", 0, "", 5));
  auto* cut = ReadRecord<CObjAudio>(shortAudio);
  EXPECT_EQ(cut->m_events.size(), 1u);
  EXPECT_EQ(cut->m_pImage, nullptr);
  EXPECT_EQ(cut->m_pCaption, nullptr);
  Bytes urlEnd = ContentPart(12, 2, 0, 0, 20, 20);
  urlEnd.I32(0).I32(0).Append(Bytes().I32(0).Framed()).I32(0).Str("#1A#x");
  auto* atUrl = ReadRecord<CObjAudio>(urlEnd);
  EXPECT_EQ(atUrl->m_strUrl.str(), u"#1A#x");
  EXPECT_EQ(atUrl->m_pSkin, nullptr);

  Bytes video = ContentPart(13, 2, 0, 0, 20, 20);
  video.I32(0).I32(1).Append(Bytes().I32(0).Framed()).I32(VIDEOTYPE_YOUTUBE).Str("http://example.org/v").I32(1);
  video.U32(1).Append(EventRecord("e", 0, "", 5)).I32(26);
  auto* v = ReadRecord<CObjVideo>(video);
  EXPECT_EQ(v->m_bDisplayController, 0);
  EXPECT_EQ(v->m_bOverlayController, 1);
  EXPECT_EQ(v->m_bAutoStart, 1);
  EXPECT_EQ(v->m_nStreamType, VIDEOTYPE_YOUTUBE);
  EXPECT_EQ(v->m_events.size(), 1u);
  EXPECT_EQ(v->m_pCaption, Res(26));
  EXPECT_EQ(v->m_pSkin, nullptr);

  // A lying event count stops at the record's end.
  Bytes lying = ContentPart(14, 2, 0, 0, 20, 20);
  lying.I32(1).I32(0).Append(Bytes().I32(0).Framed()).I32(0).Str("").I32(0);
  lying.U32(0xFFFFFFFF).Append(EventRecord("e", 0, "", 5)).Append(EventRecord("f", 0, "", 6));
  auto* liar = ReadRecord<CObjVideo>(lying);
  EXPECT_EQ(liar->m_events.size(), 2u);
  EXPECT_EQ(liar->m_pCaption, nullptr);

  auto* tiny = ReadRecord<CObjVideo>(Bytes().U32(4));
  EXPECT_EQ(tiny->m_bDisplayController, 1);
}

TEST_F(ObjMediaTest, ReferencesAndOwnerWindow) {
  MakeTitle();
  auto objects = Load(R"(<o>
      <audio id="10" parent="2" skin="100"><mediaevent><actionitem actiontaken="goto" objectid="2"/></mediaevent></audio>
      <video id="11" parent="2" caption="101"/>
      <other id="12" parent="2"/></o>)");
  ASSERT_EQ(objects.size(), 3u);
  auto* audio = dynamic_cast<CObjAudio*>(objects[0]);
  auto* video = dynamic_cast<CObjVideo*>(objects[1]);
  ASSERT_TRUE(audio && video);
  audio->ResolveReferences(&title_);

  HWND window = reinterpret_cast<HWND>(uintptr_t(0x1234));
  EXPECT_EQ(SetMediaOwnerWindow(title_.m_pRoot, window), 1);
  EXPECT_EQ(audio->m_hMediaOwner, window);
  EXPECT_EQ(video->m_hMediaOwner, window);

  RemovedObjectSet removed{Res(100), Res(101)};
  audio->DropReferences(removed);
  video->DropReferences(removed);
  EXPECT_EQ(audio->m_pSkin, nullptr);
  EXPECT_EQ(video->m_pCaption, nullptr);
}

TEST(MediaEvent, CopiesEverythingButTheFiredMark) {
  CMediaEvent a;
  a.m_strName = u"cue";
  a.m_action.m_nKind = ACTION_DISPLAYMSG;
  a.m_strTime = u"0:01";
  a.m_nTime = 1000;
  a.m_bFired = 1;
  CMediaEvent copy(a);
  CMediaEvent assigned;
  assigned.m_bFired = 1;
  assigned = a;
  for (const CMediaEvent* e : {&copy, &assigned}) {
    EXPECT_EQ(e->m_strName, u"cue");
    EXPECT_EQ(e->m_action.m_nKind, ACTION_DISPLAYMSG);
    EXPECT_EQ(e->m_strTime, u"0:01");
    EXPECT_EQ(e->m_nTime, 1000);
    EXPECT_TRUE(*e == a);
  }
  EXPECT_EQ(copy.m_bFired, 0);
  EXPECT_EQ(assigned.m_bFired, 1);
}

}  // namespace
