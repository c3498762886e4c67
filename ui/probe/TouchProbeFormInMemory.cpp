/*
 * Keeps each control's state in three maps keyed by control id: texts, enabled flags, and lists
 * with their selected index.
 */
#include "TouchProbeFormInMemory.h"

std::wstring TouchProbeFormInMemory::GetText(int id) const {
  // A list wins over a text with the same id. Once SetItems or Select made a list, GetText answers
  // its selected item, and an index of -1 or past the end gives an empty text.
  if (const auto list = m_lists.find(id); list != m_lists.end()) {
    const int selected = list->second.selected;
    const bool valid = selected >= 0 && selected < static_cast<int>(list->second.items.size());
    return valid ? list->second.items[static_cast<std::size_t>(selected)] : std::wstring();
  }
  const auto text = m_texts.find(id);
  return text != m_texts.end() ? text->second : std::wstring();
}

void TouchProbeFormInMemory::SetText(int id, const std::wstring& text) { m_texts[id] = text; }

bool TouchProbeFormInMemory::IsEnabled(int id) const {
  const auto state = m_enabled.find(id);
  // An id never passed to Enable counts as enabled.
  return state == m_enabled.end() || state->second;
}

void TouchProbeFormInMemory::Enable(int id, bool enable) { m_enabled[id] = enable; }

void TouchProbeFormInMemory::SetItems(int id, const std::vector<std::wstring>& items, int selected) {
  m_lists[id] = List{items, selected};
}

// On an id with no list, Select creates an empty one, and GetText then answers an empty text for
// it.
void TouchProbeFormInMemory::Select(int id, int index) { m_lists[id].selected = index; }

const std::vector<std::wstring>& TouchProbeFormInMemory::GetItems(int id) const {
  // Unknown ids get this one shared empty vector, so the returned reference stays valid.
  static const std::vector<std::wstring> none;
  const auto list = m_lists.find(id);
  return list != m_lists.end() ? list->second.items : none;
}
