// A target of a drag-and-drop question: a named rectangle on the page and the
// drag item that currently lies on it.
#pragma once
#include <cstdint>

#include "platform/text/WString.h"
#include "platform/types/Types.h"

class CQuestionChoice;

class CQuestionDropZone {
 public:
  CQuestionDropZone() = default;
  CQuestionDropZone(int32_t left, int32_t top, int32_t right, int32_t bottom, const WString& name)
      : m_rect{left, top, right, bottom}, m_strName(name) {}

  RECT m_rect{};  // page units
  WString m_strName;
  // Run time: the drag item dropped here; not owned.
  CQuestionChoice* m_pOccupant = nullptr;
};
