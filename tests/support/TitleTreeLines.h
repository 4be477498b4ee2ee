// A loaded title's objects as lines of text, for comparing two loads: the
// tests of the loader and the title XML fuzz harness use it.
#pragma once
#include <string>
#include <vector>

#include "model/BaseObject.h"
#include "model/Plate.h"
#include "model/TitleData.h"
#include "objects/CWObject.h"
#include "objects/ObjText.h"

// Every object of a title, depth first: type, id, parent's id, name, how
// many children it has, its place and size where it has them, and a text
// object's text.
inline std::vector<std::string> TitleTreeLines(const CTitleData& title) {
  std::vector<std::string> lines;
  std::vector<const CBaseObject*> todo{title.m_pRoot};
  while (!todo.empty()) {
    const CBaseObject* o = todo.back();
    todo.pop_back();
    if (!o) continue;
    const CBaseObject* parent = o->GetParent();
    std::string line = std::to_string(o->GetType()) + " " + std::to_string(o->GetId()) + " " +
                       std::to_string(parent ? parent->GetId() : 0) + " " + o->m_strName.ToUtf8() + " " +
                       std::to_string(o->GetChildren().size());
    if (const auto* w = dynamic_cast<const CCWObject*>(o))
      line += " at " + std::to_string(w->m_nX) + "," + std::to_string(w->m_nY) + " " + std::to_string(w->m_nWidth) +
              "x" + std::to_string(w->m_nHeight);
    if (const auto* t = dynamic_cast<const CObjText*>(o))
      line += " text " + std::string(t->m_strText.GetBytes(), size_t(t->m_strText.GetLength()));
    lines.push_back(line);
    todo.insert(todo.end(), o->GetChildren().rbegin(), o->GetChildren().rend());
  }
  return lines;
}
