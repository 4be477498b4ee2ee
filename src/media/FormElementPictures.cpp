/*
 * Fills four shared pictures, for the on and off states of radio buttons and check boxes, and
 * answers the sizes a control should reserve for them. Each loader prefers the picture resource of
 * the title's root object and otherwise may search the title's image folder for a file with a
 * fixed stem. The results go into one set for the whole process. The size queries read that set,
 * so the loaders have to run first for real sizes.
 */
#include "media/FormElementPictures.h"

#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>
#include <string>
#include <vector>

#include "model/Plate.h"
#include "model/ProgramFile.h"
#include "model/Res.h"
#include "model/ResourceData.h"
#include "model/TitleData.h"
#include "platform/sys/FilePath.h"

namespace {

bool IsTitleEmbedded() { return !(EmbeddedTitleMarker().Right(8) == u"00000000"); }

// A packaged resource is loaded from memory and any other from its path; when the packaged data
// cannot be read, the path is not tried instead.
bool LoadFromResource(CBmp& picture, CRes* res) {
  if (res->IsPackaged()) {
    std::vector<uint8_t> data;
    if (!ReadResourceData(res, data) || data.empty()) return false;
    return picture.Load(nullptr, data.data(), int(data.size()), 0) != 0;
  }
  return !res->m_strFullPath.IsEmpty() && picture.Load(res->m_strFullPath.c_str(), nullptr, 0, 0) != 0;
}

// The first file (by name) in `folder` named `stem` followed by "." and any
// extension, compared without regard to case; empty when there is none.
WString FindPictureFile(const WString& folder, const WString& stem) {
  const NativePath native = ResolvePath(folder.view());
  if (!native.ok) return WString();
  DIR* dir = opendir(native.path.c_str());
  if (!dir) return WString();
  // The dot belongs to the prefix, so "ostrabyte-radio_on2.png" does not pass for
  // "ostrabyte-radio_on".
  const WString prefix = stem + u".";
  std::vector<std::string> names;
  while (const dirent* entry = readdir(dir)) {
    const WString name = WString::FromUtf8(entry->d_name);
    if (name.GetLength() < prefix.GetLength() || !name.Left(prefix.GetLength()).EqualsNoCase(prefix.view())) continue;
    // A name holding "\" cannot be named in the title's path form.
    if (name.Find(u'\\') >= 0) continue;
    struct stat st {};
    const std::string full = native.path + "/" + entry->d_name;
    if (stat(full.c_str(), &st) == 0 && S_ISREG(st.st_mode)) names.emplace_back(entry->d_name);
  }
  closedir(dir);
  if (names.empty()) return WString();
  // readdir gives no fixed order, so the smallest name is chosen: of a ".bmp" and a ".png" with
  // the same stem, the ".bmp" wins on every run.
  return WString::FromUtf8(*std::min_element(names.begin(), names.end()));
}

// The old picture goes first, so a failed load cannot leave it showing. A resource that is present
// but fails to load ends the attempt; the folder is searched only when there is no resource.
void LoadPicture(CBmp& picture, CRes* res, const CTitleData& title, const char16_t* stem) {
  picture.Free(0);
  bool ok = false;
  if (IsRealPointer(res)) {
    ok = LoadFromResource(picture, res);
  } else if (!IsTitleEmbedded()) {
    // Loaded from the folder it was found in, not from the current folder.
    const WString folder = title.m_strBaseFolder + u"\\images";
    const WString name = FindPictureFile(folder, WString(stem));
    if (!name.IsEmpty()) ok = picture.Load((folder + u"\\" + name).c_str(), nullptr, 0, 0) != 0;
  }
  if (!ok) picture.Free(0);
}

// Sizes of 13 and 16 answer 19, as do two empty pictures; 12 and 20 answer 20.
int Answer(int a, int b) {
  const int larger = std::max(a, b);
  return larger < 20 ? 19 : larger;
}

}  // namespace

FormElementPictureSet& FormElementPictures() {
  // Lives for the whole run, past the end of main.
  static FormElementPictureSet* pictures = new FormElementPictureSet;
  return *pictures;
}

void LoadRadioButtonImages(const CTitleData& title) {
  FormElementPictureSet& set = FormElementPictures();
  const CPlate* root = title.m_pRoot;
  LoadPicture(set.radioOn, root ? root->m_pRadioOnCustom : nullptr, title, u"ostrabyte-radio_on");
  LoadPicture(set.radioOff, root ? root->m_pRadioOffCustom : nullptr, title, u"ostrabyte-radio_off");
}

void LoadCheckBoxImages(const CTitleData& title) {
  FormElementPictureSet& set = FormElementPictures();
  const CPlate* root = title.m_pRoot;
  LoadPicture(set.checkOn, root ? root->m_pCheckOnCustom : nullptr, title, u"ostrabyte-check_on");
  LoadPicture(set.checkOff, root ? root->m_pCheckOffCustom : nullptr, title, u"ostrabyte-check_off");
}

void FreeFormElementPictures() {
  FormElementPictureSet& set = FormElementPictures();
  for (CBmp* picture : {&set.radioOn, &set.radioOff, &set.checkOn, &set.checkOff}) picture->Free(0);
}

int GetRadioImageWidth() { return Answer(FormElementPictures().radioOn.m_cx, FormElementPictures().radioOff.m_cx); }
int GetRadioImageHeight() { return Answer(FormElementPictures().radioOn.m_cy, FormElementPictures().radioOff.m_cy); }
int GetCheckImageWidth() { return Answer(FormElementPictures().checkOn.m_cx, FormElementPictures().checkOff.m_cx); }
int GetCheckImageHeight() { return Answer(FormElementPictures().checkOn.m_cy, FormElementPictures().checkOff.m_cy); }
