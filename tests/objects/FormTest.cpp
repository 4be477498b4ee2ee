// Forms, form fields and radio groups: both readers, validation and the
// form data as name=value text and as markup.
#include "QuestionFixture.h"
#include "model/VariableServices.h"
#include "objects/Action.h"
#include "objects/ObjForm.h"
#include "objects/ObjFormFields.h"
#include "objects/ObjFormRadioGroup.h"
#include "objects/ObjGroup.h"

namespace {

// Loads forms and their fields into page 4 of the fixture's title and checks what was read, which
// field fails validation, and the text that the form data turns into. Two input paths lead to the
// same objects: markup through Load, and binary records through ReadRecord. Values live in title
// variables and not in the fields, so tests set a variable and then ask the form. Variables are
// added before loading because fields find theirs by id as they are read. Loaded objects stay in
// the page tree, so a test that reuses an id first removes the earlier object.
class FormTest : public QuestionTest {
 protected:
  template <class T>
  T* Object(int32_t id) {
    return dynamic_cast<T*>(title_.m_pRoot->FindById(id));
  }
  // Lists the actions in child order and skips children of other kinds, so fields and buttons
  // below the same owner do not disturb the result. It also checks that each action fires on a
  // selection change.
  static std::vector<int32_t> ActionKinds(const CBaseObject* owner) {
    std::vector<int32_t> kinds;
    for (const CBaseObject* child : owner->m_children) {
      if (child->m_nType != TAG_ACTN) continue;
      auto* action = static_cast<const CAction*>(child);
      EXPECT_EQ(action->m_nTrigger, TRIGGER_SELECTCHANGE);
      kinds.push_back(action->m_thenItem.m_nKind);
    }
    return kinds;
  }
  // A legacy action item record: length, kind, target, object, no text.
  static Bytes Item(int32_t kind) { return Bytes().U32(20).I32(kind).I32(TARGET_NEXTPAGE).I32(0).U32(0); }
  // An empty legacy condition list.
  static Bytes NoConditions() { return Bytes().U32(8).U32(0); }

  // Reads one record with the title set to the given version, which decides the layout. The
  // returned object belongs to the page tree, so callers do not delete it.
  template <class T>
  T* ReadRecord(const Bytes& record, int32_t version = 12) {
    title_.m_nVersion = version;
    Bytes all = record;
    // A word beyond the record catches a reader that goes too far: both the returned size and the
    // file position must stop before it.
    all.U32(0xA5A5A5A5);
    CBinaryFile file(all.Data());
    auto object = std::make_unique<T>(&title_);
    EXPECT_EQ(object->ReadBinary(&title_, file, record.Size()), record.Size());
    EXPECT_EQ(file.GetPosition(), record.Size());
    // An object that found no parent while reading is placed on page 4, so it still has an owner
    // once the pointer is released.
    if (!object->m_pParent) Plate(4)->AppendChild(object.get());
    return object.release();
  }
};

TEST_F(FormTest, FieldElementsMakeTheirClassesAndKinds) {
  struct Case {
    const char* element;
    uint32_t kind;
    bool canResize;
  };
  const Case cases[] = {
      {"radio", FIELD_RADO, false},   {"checkbox", FIELD_CHKB, false}, {"entryfield", FIELD_ENTY, true},
      {"droplist", FIELD_COMB, true}, {"listbox", FIELD_LIST, true},
  };
  for (const Case& c : cases) {
    const std::string xml = std::string("<o><") + c.element + R"( id="30" parent="4"/></o>)";
    std::vector<CBaseObject*> objects = Load(xml);
    ASSERT_EQ(objects.size(), 1u);
    auto* field = dynamic_cast<CObjFormBase*>(objects[0]);
    ASSERT_TRUE(field) << c.element;
    EXPECT_EQ(field->GetKind(), c.kind) << c.element;
    // All five share one content kind, so GetKind is what tells them apart.
    EXPECT_EQ(field->m_nContentKind, CONTENT_FORMBASE) << c.element;
    EXPECT_EQ(field->CanResize(), c.canResize) << c.element;
    EXPECT_EQ(field->m_nFieldFlags, 0u) << c.element;
    EXPECT_EQ(field->m_pVariable, nullptr);
    // A field without a condition list counts as valid.
    EXPECT_TRUE(field->GetConditionList()->Evaluate(Plate(4)));
    // The next row loads another field under the same id, so this one leaves the tree before it is
    // deleted.
    Plate(4)->RemoveChild(field);
    delete field;
  }
}

TEST_F(FormTest, FieldAttributesAndChildren) {
  CVariable* v = AddVariable(801, u"Email");
  std::vector<CBaseObject*> objects = Load(R"(<o>
    <entryfield id="30" parent="4" formvar="801" password="true" readonly="false" persist="1" numonly="TRUE">
      <condmsg>Say it</condmsg><numchars>12</numchars><default>you@</default><bgcolor>#102030</bgcolor>
      <textcolor>FF0000</textcolor><font height="10"><facename>Verdana</facename></font>
      <actionitem actiontaken="none"/><actionitem actiontaken="show"/>
    </entryfield>
    <entryfield id="31" parent="4" formvar="999"/>
    <listbox id="32" parent="4" multiselect="true">
      <listitem selected="true"><itemtext>One</itemtext></listitem>
      <listitem><itemtext>Two</itemtext></listitem>
      <listitem selected="1"><itemtext>Three</itemtext></listitem>
    </listbox>
    <checkbox id="33" parent="4" checked="true" textleft="false"><label>I agree</label></checkbox>
    <entryfield id="34" parent="4" password="maybe"/>
  </o>)");
  ASSERT_EQ(objects.size(), 5u);
  auto* entry = dynamic_cast<CObjFormEntry*>(objects[0]);
  ASSERT_TRUE(entry);
  // "1" and "TRUE" count as true just like "true", and readonly="false" sets nothing.
  EXPECT_EQ(entry->m_nFieldFlags, FIELDFLAG_PASSWORD | FIELDFLAG_PERSIST | FIELDFLAG_NUMONLY);
  EXPECT_EQ(entry->m_pVariable, v);
  EXPECT_EQ(entry->m_strVariableName, u"Email");
  EXPECT_EQ(entry->GetConditionMessage(), u"Say it");
  EXPECT_EQ(entry->m_nMaxChars, 12);
  EXPECT_EQ(entry->m_strInitialText, u"you@");
  // The text is in the order red, green, blue, while a COLORREF keeps red in the low byte: #102030
  // becomes 0x302010. The leading hash sign is optional.
  EXPECT_EQ(entry->m_crBackground, 0x302010u);
  EXPECT_EQ(entry->m_crText, 0x0000FFu);
  EXPECT_EQ(std::u16string(entry->m_font.lfFaceName), u"Verdana");
  // The action of kind none is dropped; the other takes the next id.
  EXPECT_EQ(ActionKinds(entry), std::vector<int32_t>{ACTION_SHOW});
  EXPECT_EQ(entry->m_children[0]->m_nId, title_.m_nNextId - 1);

  // An unknown variable leaves none; no "numchars" gives 40.
  auto* unbound = dynamic_cast<CObjFormEntry*>(objects[1]);
  ASSERT_TRUE(unbound);
  EXPECT_EQ(unbound->m_pVariable, nullptr);
  EXPECT_EQ(unbound->m_nMaxChars, 40);

  auto* list = dynamic_cast<CObjFormList*>(objects[2]);
  ASSERT_TRUE(list);
  ASSERT_EQ(list->m_items.size(), 3u);
  EXPECT_EQ(list->m_items[0]->m_bSelected, 1);
  EXPECT_EQ(list->m_items[1]->m_bSelected, 0);
  // Selected texts are joined by a comma in item order. Clearing the multiple-selection flag below
  // leaves the first one, although the third item is still marked.
  EXPECT_EQ(list->GetSelectedText(), u"One,Three");
  list->m_nFieldFlags = 0;
  EXPECT_EQ(list->GetSelectedText(), u"One");

  auto* check = dynamic_cast<CObjFormRadio*>(objects[3]);
  ASSERT_TRUE(check);
  // textleft="false" adds no flag, so the checked flag stands alone.
  EXPECT_EQ(check->m_nFieldFlags, FIELDFLAG_CHECKED);
  EXPECT_EQ(check->m_strLabel, u"I agree");

  // A malformed boolean is bad data.
  EXPECT_EQ(objects[4], nullptr);
  // The error carries the name of the attribute. A null holds the place of the failed element, so
  // the indexes of the others stay valid, and the elements before it load normally.
  EXPECT_EQ(errors_, std::vector<std::u16string>{u"password"});
}

TEST_F(FormTest, FormAttributesSetTheFlags) {
  struct Case {
    const char* attributes;
    uint32_t flags;
  };
  // The no-submit flag is set unless a way of submitting is switched on: e-mail, HTTP or gdocs
  // each remove it. Options such as persist or submitxml do not, so the last row keeps it.
  const Case cases[] = {
      {"", FORMFLAG_NOSUBMIT},
      {R"(emailresults="false" promptsuccess="false")", FORMFLAG_NOSUBMIT},
      {R"(emailresults="true" submitresults="true")", FORMFLAG_EMAIL | FORMFLAG_HTTP},
      {R"(gdocsresults="1" methodget="true")", FORMFLAG_GDOCS | FORMFLAG_METHODGET},
      {R"(includevariables="true" receiveresponse="true" promptsuccess="true" submitxml="true" persist="true")",
       FORMFLAG_NOSUBMIT | FORMFLAG_INCLUDEVARIABLES | FORMFLAG_RECEIVERESPONSE | FORMFLAG_PROMPTSUCCESS |
           FORMFLAG_SUBMITXML | FORMFLAG_PERSIST},
  };
  for (const Case& c : cases) {
    const std::string xml = std::string(R"(<o><form id="20" parent="4" )") + c.attributes + "/></o>";
    auto* form = dynamic_cast<CObjForm*>(Load(xml).at(0));
    ASSERT_TRUE(form) << c.attributes;
    EXPECT_EQ(form->m_nFormFlags, c.flags) << c.attributes;
    // The mask is turned into a boolean before comparing, since the setting is a bool and the flag
    // a bit.
    EXPECT_EQ(GetFormPersistSetting(form), (c.flags & FORMFLAG_PERSIST) != 0);
    // Frees the id 20 for the form of the next row.
    Plate(4)->RemoveChild(form);
    delete form;
  }
  // A new form prompts on success and carries the default subject.
  CObjForm fresh(&title_);
  // Differs from the first row above: a form read without attributes loses the success prompt, so
  // reading replaces the flags of the constructor and does not add to them.
  EXPECT_EQ(fresh.m_nFormFlags, FORMFLAG_NOSUBMIT | FORMFLAG_PROMPTSUCCESS);
  EXPECT_EQ(fresh.m_strSubject, u"Form Submit");
}

TEST_F(FormTest, FormChildrenAndResponseVariable) {
  CVariable* answer = AddVariable(810, u"Answer");
  std::vector<CBaseObject*> objects = Load(R"(<o>
    <form id="20" parent="4" responsevar="810">
      <submitstring>https://example.org/f</submitstring><subjectstring>Feedback</subjectstring>
      <param><name>a</name><value>1</value><name>b</name></param>
      <param><value>2</value></param>
      <actionitem actiontaken="goto"/><actionitem actiontaken="none"/><actionitem actiontaken="show"/>
    </form>
    <form id="21" parent="4" responsevar="999"/>
    <form id="22" parent="4" emailresults="yes"/>
  </o>)");
  auto* form = Object<CObjForm>(20);
  ASSERT_TRUE(form);
  EXPECT_EQ(form->m_strSubmitAddress, u"https://example.org/f");
  EXPECT_EQ(form->m_strSubject, u"Feedback");
  // Names and values are collected in two separate lists across all the parameter elements and
  // paired by position. The name b in the first element thus meets the value 2 in the second.
  EXPECT_EQ(form->m_astrParamNames, (WStringArray{WString(u"a"), WString(u"b")}));
  EXPECT_EQ(form->m_astrParamValues, (WStringArray{WString(u"1"), WString(u"2")}));
  EXPECT_EQ(form->m_pResponseVar, answer);
  // Each action goes first, ahead of those read before it.
  EXPECT_EQ(ActionKinds(form), (std::vector<int32_t>{ACTION_SHOW, ACTION_GOTO}));
  // An unknown response variable does not stop the form from loading, unlike the malformed boolean
  // of the next form.
  EXPECT_EQ(Object<CObjForm>(21)->m_pResponseVar, nullptr);
  EXPECT_EQ(objects[2], nullptr);
  EXPECT_EQ(errors_, std::vector<std::u16string>{u"emailresults"});

  // The enclosing form of an object, through groups.
  Load(R"(<o><objgroup id="23" parent="20"/><entryfield id="24" parent="23"/></o>)");
  // The search climbs from the field through group 23 to form 20.
  EXPECT_EQ(CObjForm::FindEnclosingForm(Object<CBaseObject>(24)), form);
  // It starts above the given object, so a form is not its own enclosing form.
  EXPECT_EQ(CObjForm::FindEnclosingForm(form), nullptr);
}

TEST_F(FormTest, RadioGroupReadsItsVariableAndConditions) {
  // Starts empty, so the condition on the group fails until a size is set.
  CVariable* size = AddVariable(802, u"Size", u"");
  Load(R"(<o>
    <radiogroup id="22" parent="4" formvar="802" persist="true">
      <condmsg>Pick one</condmsg>
      <conditionlist><condition varcondition="802" comparecondition="isnotempty"/></conditionlist>
      <actionitem actiontaken="show"/>
    </radiogroup>
    <radio id="23" parent="22"/>
  </o>)");
  auto* group = Object<CObjFormRadioGroup>(22);
  ASSERT_TRUE(group);
  EXPECT_EQ(group->m_pVariable, size);
  EXPECT_EQ(group->m_strVariableName, u"Size");
  EXPECT_EQ(group->m_nGroupFlags, RADIOGROUPFLAG_PERSIST);
  EXPECT_TRUE(GetFormPersistSetting(group));
  EXPECT_EQ(group->GetConditionMessage(), u"Pick one");
  EXPECT_FALSE(group->GetConditionList()->Evaluate(Plate(4)));
  // The condition is evaluated against the variable's current text, with no need to load the group
  // again.
  size->m_strValue = u"L";
  EXPECT_TRUE(group->GetConditionList()->Evaluate(Plate(4)));
  EXPECT_EQ(ActionKinds(group), std::vector<int32_t>{ACTION_SHOW});
  // The button comes after the action among the group's children, which is why the last child is
  // the one removed below.
  EXPECT_EQ(group->m_children.back()->m_nId, 23);

  // A group without buttons still validates.
  CBaseObject* button = group->m_children.back();
  // The tree gives up the button before it is deleted, so the group keeps no dead pointer.
  group->RemoveChild(button);
  delete button;
  EXPECT_TRUE(group->GetConditionList()->Evaluate(Plate(4)));
}

// A form with an entry field, a radio group, a loose radio button, a check
// box, a field inside an object group and parameters.
class FormDataTest : public FormTest {
 protected:
  // The variables come before the load so that each field finds its own by id.
  void SetUp() override {
    FormTest::SetUp();
    // Holds markup characters and a line break, the cases in which the two output formats have to
    // treat a value differently.
    name_ = AddVariable(801, u"NameVar", u"Ann <&>\r\nSmith");
    size_ = AddVariable(802, u"SizeVar", u"L");
    // Empty stands for not checked, and the radio button and the check box are expected to differ
    // in how they write it.
    loose_ = AddVariable(803, u"LooseVar", u"");
    agree_ = AddVariable(804, u"AgreeVar", u"");
    // The field of this variable demands an empty text, so the value x makes its condition fail on
    // purpose.
    hidden_ = AddVariable(805, u"HiddenVar", u"x");
    course_ = AddVariable(806, u"Course", u"Bio");
    // The parameters cover a reference that resolves, one that names no variable, and a name
    // without a value.
    Load(R"(<o>
      <form id="20" parent="4" emailresults="true">
        <param><name>course</name><value>VAR(Course)</value><name>missing</name><value>VAR(Nope)</value>
          <name>lone</name></param>
      </form>
      <entryfield id="21" parent="20" formvar="801"><name>Name</name>
        <conditionlist><condition varcondition="801" comparecondition="isnotempty"/></conditionlist></entryfield>
      <radiogroup id="22" parent="20" formvar="802"><name>Size</name>
        <conditionlist><condition varcondition="802" comparecondition="isnotempty"/></conditionlist></radiogroup>
      <radio id="23" parent="22" formvar="802"><name>Large</name></radio>
      <radio id="24" parent="20" formvar="803"><name>Loose</name></radio>
      <checkbox id="25" parent="20" formvar="804"><name>Agree</name></checkbox>
      <objgroup id="26" parent="20"/>
      <entryfield id="27" parent="26" formvar="805"><name>Hidden</name>
        <conditionlist><condition varcondition="805" comparecondition="isempty"/></conditionlist></entryfield>
      <checkbox id="28" parent="20"><name>Unbound</name></checkbox>
    </o>)");
    form_ = Object<CObjForm>(20);
    ASSERT_TRUE(form_);
    // An element that failed to load would make the expected texts below misleading, so setting up
    // stops here.
    ASSERT_TRUE(errors_.empty());
  }

  CObjForm* form_ = nullptr;
  // These point into title_.m_variables. IncludedVariables deletes the last four, after which
  // those pointers must not be used.
  CVariable *name_, *size_, *loose_, *agree_, *hidden_, *course_;
};

TEST_F(FormDataTest, ValidationStopsAtTheFirstFailingDirectChild) {
  // The field inside the object group fails its conditions but is not
  // validated.
  EXPECT_EQ(form_->FindInvalidField(Plate(4)), nullptr);
  // The group's own condition fails, so the group is returned and not a button inside it.
  size_->m_strValue = u"";
  EXPECT_EQ(form_->FindInvalidField(Plate(4)), Object<CBaseObject>(22));
  name_->m_strValue = u"";
  // Now the field and the group both fail. The field is returned because it stands earlier among
  // the form's children.
  EXPECT_EQ(form_->FindInvalidField(Plate(4)), Object<CBaseObject>(21));
}

TEST_F(FormDataTest, NameValueText) {
  // The pairs are appended, so what is already in the text must survive.
  WString text(u"before\r\n");
  EXPECT_EQ(form_->FormatNameValuePairs(text, &title_), 1);
  // Fields come first, then the parameters. An unchecked loose radio button writes no line, while
  // an unchecked check box writes an empty value. The field inside the object group and the check
  // box without a variable are left out, and a reference that names no variable stays as text.
  EXPECT_EQ(text.ToUtf8(),
            "before\r\n"
            // A line break in a value is kept; the next line starts with a tab, so it cannot make a line of its own.
            "Name=Ann <&>\r\n\tSmith\r\n"
            "Size=L\r\n"
            "Agree=\r\n"
            "course=Bio\r\n"
            "missing=VAR(Nope)\r\n"
            "lone=\r\n");
  // A checked loose radio button writes its line.
  loose_->m_strValue = u"on";
  WString again;
  form_->FormatNameValuePairs(again, &title_);
  // The line appears at the button's place among the fields, between the group and the check box.
  EXPECT_NE(again.ToUtf8().find("Size=L\r\nLoose=on\r\nAgree=\r\n"), std::string::npos);
}

TEST_F(FormDataTest, MarkupEscapesNamesAndValues) {
  // Keeps the parameter course alone and gives it a value with both a line break and markup
  // characters.
  form_->m_astrParamNames.resize(1);
  form_->m_astrParamValues = {WString(u"a\r\n<b>")};
  WString xml;
  EXPECT_EQ(form_->FormatXml(xml, &title_), 1);
  // Builds the markup expected for one variable. The value is passed already escaped, so that the
  // expectations show the escaping.
  auto element = [](const char* name, const char* value) {
    return std::string("\t<variable>\r\n\t\t<variablename>") + name + "</variablename>\r\n\t\t<variablevalue>" + value +
           "</variablevalue>\r\n\t</variable>\r\n";
  };
  // A line break of a field or a parameter is a character reference.
  EXPECT_EQ(xml.ToUtf8(), "<vendulevariables>\r\n" + element("Name", "Ann &lt;&amp;&gt;&#x000A;Smith") +
                              element("Size", "L") + element("Agree", "") + element("course", "a&#x000A;&lt;b&gt;") +
                              "</vendulevariables>\r\n");
}

TEST_F(FormDataTest, IncludedVariables) {
  // Shrinking the list drops the last four pointers without freeing the variables, so they are
  // deleted by hand afterwards.
  title_.m_variables.resize(2);  // NameVar and SizeVar stay
  delete loose_;
  delete agree_;
  delete hidden_;
  delete course_;
  form_->m_nFormFlags |= FORMFLAG_INCLUDEVARIABLES;
  form_->m_astrParamNames.clear();
  // Walks over a copy of the child list, because RemoveChild changes the original during the loop.
  // With the fields and parameters gone, the output can come from the title's variables alone.
  for (CBaseObject* child : std::vector<CBaseObject*>(form_->m_children)) {
    form_->RemoveChild(child);
    delete child;
  }
  WString text;
  form_->FormatNameValuePairs(text, &title_);
  // Variables are written under their own names, where the fields used theirs: NameVar here, Name
  // above.
  EXPECT_EQ(text.ToUtf8(), "NameVar=Ann <&>\r\n\tSmith\r\nSizeVar=L\r\n");
  WString xml;
  form_->FormatXml(xml, &title_);
  // Line breaks and markup characters of included variables are escaped just like those of fields.
  EXPECT_EQ(xml.ToUtf8(),
            "<vendulevariables>\r\n"
            "\t<variable>\r\n\t\t<variablename>NameVar</variablename>\r\n"
            "\t\t<variablevalue>Ann &lt;&amp;&gt;&#x000A;Smith</variablevalue>\r\n\t</variable>\r\n"
            "\t<variable>\r\n\t\t<variablename>SizeVar</variablename>\r\n"
            "\t\t<variablevalue>L</variablevalue>\r\n\t</variable>\r\n"
            "</vendulevariables>\r\n");
}

TEST_F(FormTest, LegacyFormRecords) {
  AddVariable(810, u"Answer");
  Bytes group = BasePart(20, 4);
  group.I32(0).I32(0).I32(10).I32(0).I32(0).I32(10);
  Bytes current;
  current.Append(group.Framed()).Str("http://x").U32(FORMFLAG_HTTP | FORMFLAG_PERSIST);
  // Two names but one value: the two lists have separate counts and may differ in length.
  current.U32(2).Str("a").Str("b").U32(1).Str("1").I32(810).Append(Item(ACTION_NONE)).Str("Subject");
  // Read at the default version 12, in which the group part is framed and the subject closes the
  // record.
  auto* form = ReadRecord<CObjForm>(current);
  EXPECT_EQ(form->m_nId, 20);
  EXPECT_EQ(form->m_strSubmitAddress, u"http://x");
  EXPECT_EQ(form->m_nFormFlags, FORMFLAG_HTTP | FORMFLAG_PERSIST);
  EXPECT_EQ(form->m_astrParamNames.size(), 2u);
  EXPECT_EQ(form->m_astrParamValues.size(), 1u);
  EXPECT_EQ(form->m_pResponseVar, title_.FindVariableById(810));
  // The item becomes an action whatever its kind.
  EXPECT_EQ(ActionKinds(form), std::vector<int32_t>{ACTION_NONE});
  EXPECT_EQ(form->m_strSubject, u"Subject");

  // Before version 8: the base part, fly bits of the flags become the
  // group's transition, no subject.
  Bytes old = BasePart(21, 4);
  // This layout has no framed group part and ends with the action item, so a reader that looked
  // for a subject would run past the record.
  old.Str("").U32(FORMFLAG_EMAIL).U32(0).U32(0).I32(0).U32(0).U32(3).U32(0).U32(0).Append(Item(ACTION_GOTO));
  auto* older = ReadRecord<CObjForm>(old, 7);
  EXPECT_EQ(older->m_nId, 21);
  EXPECT_EQ(older->m_nFormFlags, FORMFLAG_EMAIL);
  // With no subject stored, the default from the constructor stays.
  EXPECT_EQ(older->m_strSubject, u"Form Submit");
  EXPECT_EQ(ActionKinds(older), std::vector<int32_t>{ACTION_GOTO});

  // A record that ends after the flags keeps the rest at its defaults.
  Bytes cut;
  // The frame, the address and the flags are complete, and the record ends exactly between two
  // fields.
  cut.Append(group.Framed()).Str("").U32(FORMFLAG_EMAIL);
  auto* shortForm = ReadRecord<CObjForm>(cut);
  EXPECT_EQ(shortForm->m_nFormFlags, FORMFLAG_EMAIL);
  EXPECT_TRUE(shortForm->m_children.empty());
}

TEST_F(FormTest, LegacyFieldRecords) {
  CVariable* v = AddVariable(801, u"Email");
  // Builds the part that the field classes share: flags, conditions, variable id, message and
  // action. The callers frame it and append what belongs to one class.
  auto fieldPart = [&](int32_t id) {
    Bytes part = ContentPart(id, 4, 10, 20, 100, 24);
    part.U32(FIELDFLAG_PASSWORD).Append(NoConditions()).I32(801).Str("Say it").Append(Item(ACTION_SHOW));
    return part;
  };
  Bytes entryRecord = fieldPart(30).Framed();
  entryRecord.I32(12).Str("you@").U32(0x00FF00);
  auto* entry = ReadRecord<CObjFormEntry>(entryRecord);
  EXPECT_EQ(entry->m_nId, 30);
  EXPECT_EQ(entry->m_nX, 10);
  EXPECT_EQ(entry->m_nFieldFlags, FIELDFLAG_PASSWORD);
  EXPECT_EQ(entry->m_pVariable, v);
  // A record supplies the variable by id and leaves the name empty, whereas markup also fills in
  // the name.
  EXPECT_TRUE(entry->m_strVariableName.IsEmpty());
  EXPECT_EQ(entry->GetConditionMessage(), u"Say it");
  EXPECT_EQ(ActionKinds(entry), std::vector<int32_t>{ACTION_SHOW});
  EXPECT_EQ(entry->m_nMaxChars, 12);
  EXPECT_EQ(entry->m_strInitialText, u"you@");
  EXPECT_EQ(entry->m_crBackground, 0x00FF00u);

  // List items: a length word of 4 carries no text.
  Bytes listRecord = fieldPart(31).Framed();
  // The length word of an item does not count itself: 11 is four bytes for the selection, four for
  // the text length and three for "abc". A length of 4 leaves room for the selection alone.
  listRecord.U32(3).U32(11).I32(1).Str("abc").U32(4).I32(0).U32(11).I32(1).Str("xyz").U32(0xABCDEF);
  auto* list = ReadRecord<CObjFormList>(listRecord);
  ASSERT_EQ(list->m_items.size(), 3u);
  EXPECT_EQ(list->m_items[0]->m_strText, u"abc");
  EXPECT_TRUE(list->m_items[1]->m_strText.IsEmpty());
  EXPECT_EQ(list->m_items[2]->m_bSelected, 1);
  // The colour is taken from the record as stored, without the swap of bytes that markup needs.
  EXPECT_EQ(list->m_crBackground, 0xABCDEFu);

  Bytes radioRecord = fieldPart(32).Framed();
  radioRecord.Str("Yes");
  auto* radio = ReadRecord<CObjFormRadio>(radioRecord);
  EXPECT_EQ(radio->m_strLabel, u"Yes");

  // A list that claims more items than its record holds stops at the end.
  Bytes greedy = fieldPart(33).Framed();
  // The count cannot be relied on for allocating or looping. Reading has to end with the record,
  // after the one item that is there.
  greedy.U32(0xFFFFFFFF).U32(11).I32(1).Str("abc");
  auto* many = ReadRecord<CObjFormList>(greedy);
  EXPECT_EQ(many->m_items.size(), 1u);
}

TEST_F(FormTest, LegacyRadioGroupRecords) {
  CVariable* v = AddVariable(802, u"Size");
  Bytes group = BasePart(22, 4);
  group.I32(0).I32(0).I32(10).I32(0).I32(0).I32(10);
  Bytes current;
  // In this layout the flags come before the conditions and the variable.
  current.Append(group.Framed()).U32(RADIOGROUPFLAG_PERSIST).Append(NoConditions()).I32(802);
  current.Str("Pick").Append(Item(ACTION_SHOW));
  auto* radioGroup = ReadRecord<CObjFormRadioGroup>(current);
  EXPECT_EQ(radioGroup->m_nId, 22);
  EXPECT_EQ(radioGroup->m_nGroupFlags, RADIOGROUPFLAG_PERSIST);
  EXPECT_EQ(radioGroup->m_pVariable, v);
  EXPECT_EQ(radioGroup->GetConditionMessage(), u"Pick");
  EXPECT_EQ(ActionKinds(radioGroup), std::vector<int32_t>{ACTION_SHOW});

  Bytes old = BasePart(23, 4);
  // The older layout puts conditions, variable and message first and the flags after them, so
  // reading it in the newer order would misplace each field.
  old.Append(NoConditions()).I32(802).Str("Old").U32(RADIOGROUPFLAG_PERSIST).U32(0).U32(0).U32(0).U32(0);
  old.Append(Item(ACTION_NONE));
  auto* older = ReadRecord<CObjFormRadioGroup>(old, 7);
  EXPECT_EQ(older->m_nId, 23);
  EXPECT_EQ(older->m_nGroupFlags, RADIOGROUPFLAG_PERSIST);
  EXPECT_EQ(older->GetConditionMessage(), u"Old");
  // As with forms, an action of kind none in a record is kept, although in markup it is dropped.
  EXPECT_EQ(ActionKinds(older), std::vector<int32_t>{ACTION_NONE});
}

TEST_F(FormTest, EffectiveFontAndColourComeFromTheNearestContainer) {
  Load(R"(<o><form id="20" parent="4"/><entryfield id="21" parent="20"/>
          <entryfield id="22" parent="20"><textcolor>00FF00</textcolor><font><height>9</height></font></entryfield></o>)");
  auto* field = Object<CObjFormBase>(21);
  ASSERT_TRUE(field);
  LOGFONTW font{};
  // Starts at a value other than 0, so the 0 expected below proves that the colour was written.
  COLORREF color = 1;
  field->GetDefaultFont(&font, &color);
  // No container sets a font yet, so the defaults are returned: Arial at -13 and black.
  EXPECT_EQ(font.lfHeight, -13);
  EXPECT_EQ(std::u16string(font.lfFaceName), u"Arial");
  EXPECT_EQ(color, 0u);

  // The chapter sets a font and a colour; the section and page inherit.
  Plate(2)->m_font = LOGFONTW{};
  // A negative height is a character height in Windows fonts, and it passes through unchanged.
  Plate(2)->m_font.lfHeight = -20;
  Plate(2)->m_crText = 0x123456;
  field->GetDefaultFont(&font, &color);
  // The form, the page and the section set nothing themselves, so the chapter's values reach the
  // field.
  EXPECT_EQ(font.lfHeight, -20);
  EXPECT_EQ(color, 0x123456u);

  auto* own = Object<CObjFormBase>(22);
  // Either argument may be null, so a caller can ask for the font or the colour alone.
  own->GetDefaultFont(&font, nullptr);
  own->GetDefaultFont(nullptr, &color);
  // The field's own settings win over the chapter's. A height of 9 points becomes 9 * 96 / 72 =
  // 12, with the minus sign of a character height.
  EXPECT_EQ(font.lfHeight, -12);
  EXPECT_EQ(color, 0x00FF00u);
}

}  // namespace

namespace {

// The saved-state rule of variables asks the form objects for their persist
// settings.
class FormPersistServices : public IVariableServices {
 public:
  void UpdateTimeVariable(CVariable*) override {}
  // Forwards to the function under test, so IsSaved gets the real settings of the form objects.
  // The other two callbacks have no part in this and do nothing.
  bool GetPersistSetting(const CBaseObject* object) override { return GetFormPersistSetting(object); }
  void ClearAnswerProcessed(CBaseObject*) override {}
};

TEST_F(FormTest, FieldVariablesPersistWithTheirFieldGroupOrForm) {
  FormPersistServices services;
  // The registered object is local to the test, so it has to be unregistered before the test
  // returns.
  SetVariableServices(&services);
  Load(R"(<o><form id="20" parent="4"/><radiogroup id="21" parent="20"/>
          <checkbox id="22" parent="21"/><entryfield id="23" parent="20"/></o>)");
  // The form flag and the owner id 22 link the variable to the check box, whose persist setting is
  // then asked for.
  CVariable* check = AddVariable(801, u"Check", u"", VARF_FORM, 22);
  CVariable* entry = AddVariable(802, u"Entry", u"", VARF_FORM, 23);
  EXPECT_FALSE(check->IsSaved(&title_, false));
  // The check box itself has no persist flag and takes the setting from the group around it. The
  // entry field lies outside that group and stays unsaved.
  Object<CObjFormRadioGroup>(21)->m_nGroupFlags = RADIOGROUPFLAG_PERSIST;
  EXPECT_TRUE(check->IsSaved(&title_, false));
  EXPECT_FALSE(entry->IsSaved(&title_, false));
  Object<CObjFormEntry>(23)->m_nFieldFlags = FIELDFLAG_PERSIST;
  EXPECT_TRUE(entry->IsSaved(&title_, false));
  // Cleared again so that the next result can come from the form's flag alone.
  Object<CObjFormEntry>(23)->m_nFieldFlags = 0;
  Object<CObjForm>(20)->m_nFormFlags |= FORMFLAG_PERSIST;
  EXPECT_TRUE(entry->IsSaved(&title_, false));
  // Leaves no pointer to the local services behind for later tests.
  SetVariableServices(nullptr);
}

}  // namespace

namespace {

TEST_F(FormTest, ValidationOfEveryFieldKind) {
  CVariable* v = AddVariable(801, u"Value");
  const std::string required = R"(<conditionlist><condition varcondition="801" comparecondition="isnotempty"/>
      </conditionlist>)";
  // Both limits belong to the range and are compared as numbers. As text, "2.5" would sort after
  // "10" and fail; as a number it lies between 1 and 10.
  const std::string range = R"(<conditionlist all_of_the_conditions="true">
      <condition varcondition="801" comparecondition="greaterthanorequal"><stringcomparison>1</stringcomparison></condition>
      <condition varcondition="801" comparecondition="lessthanorequal"><stringcomparison>10</stringcomparison></condition>
      </conditionlist>)";
  struct Case {
    const char* element;
    // A pointer, so that null can mean a field without a condition list, which accepts an empty
    // value.
    const std::string* conditions;  // none: optional
    const char16_t* value;
    bool valid;
  };
  const Case cases[] = {
      {"entryfield", &required, u"", false}, {"entryfield", &required, u"x", true},
      {"entryfield", nullptr, u"", true},    {"entryfield", &range, u"0", false},
      {"entryfield", &range, u"1", true},    {"entryfield", &range, u"10", true},
      {"entryfield", &range, u"11", false},  {"entryfield", &range, u"2.5", true},
      {"droplist", &required, u"", false},   {"droplist", &required, u"Red", true},
      {"listbox", &required, u"", false},    {"listbox", nullptr, u"", true},
      {"checkbox", &required, u"", false},   {"checkbox", &required, u"on", true},
      {"radio", &required, u"", false},      {"radio", nullptr, u"", true},
      {"radiogroup", &required, u"", false}, {"radiogroup", &required, u"A", true},
  };
  // Forms of earlier rows stay on the page, so the ids keep growing and do not repeat.
  int32_t id = 100;
  for (const Case& c : cases) {
    // Takes two ids per row, the form's first: 100 and 101, then 102 and 103.
    const int32_t formId = id++, fieldId = id++;
    const std::string xml = "<o><form id=\"" + std::to_string(formId) + "\" parent=\"4\"/><" + c.element + " id=\"" +
                            std::to_string(fieldId) + "\" parent=\"" + std::to_string(formId) + "\" formvar=\"801\">" +
                            (c.conditions ? *c.conditions : std::string()) + "</" + c.element + "></o>";
    Load(xml);
    // Set after loading, since validation looks at the variable at the time it is called.
    v->m_strValue = c.value;
    auto* form = Object<CObjForm>(formId);
    ASSERT_TRUE(form) << xml;
    CBaseObject* invalid = form->FindInvalidField(Plate(4));
    // The result must be the very field of this row, so a hit in a form left from an earlier row
    // would show as an error.
    EXPECT_EQ(invalid, c.valid ? nullptr : Object<CBaseObject>(fieldId))
        << c.element << " '" << WString(c.value).ToUtf8() << "'";
  }
  // Checked once at the end, because a field that failed to load would leave its form empty and
  // pass for valid.
  EXPECT_TRUE(errors_.empty());
}

}  // namespace
