// A display item: something a view draws, with its colour, point size,
// name and selection state. The base draws and selects nothing; the items
// of laser lines (CQV_StripeGI and CQV_StripeXYZGI) do.
//
// Archive form: version word 2, red, green, blue (floats), hidden (32-bit),
// name (marked string), point size (float), identifier (32-bit). Version 1
// is the same without the identifier; another version loads nothing more.
// Loading clears the selection.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "Archive.h"
#include "CQV_BoundingBox.h"

class CQV_SelectionArea;
struct ScreenRect;

class CQV_GI {
 public:
  explicit CQV_GI(void* reference = nullptr);
  CQV_GI(const CQV_GI&) = delete;
  CQV_GI& operator=(const CQV_GI&) = delete;
  virtual ~CQV_GI();

  virtual void Serialize(platform::Archive& archive);
  virtual void SetName(const std::wstring& name);
  virtual std::wstring& GetNameRef();
  virtual void* GetReference() const;
  virtual void SetSelected(bool selected);
  // True when every point of the item is deleted (the view then deletes it).
  virtual bool DeleteSelected();
  virtual void Draw();
  virtual void DrawSelection();
  virtual const CQV_BoundingBox* GetBoundingBox(bool recompute);
  virtual float& GetPointSizeRef();
  virtual bool IsHidden();
  virtual bool IsHiddenAndSelected();
  // Colour from bytes (each / 255).
  virtual void SetColor(std::uint8_t red, std::uint8_t green, std::uint8_t blue);
  // The colour as 0x00BBGGRR, each component x 255 truncated.
  virtual std::uint32_t GetColorRef() const;
  virtual void SetHidden(bool hidden);
  virtual void ShowAll();
  virtual void InvalidateBoundingBox();
  virtual int& GetDrawnCountRef();
  virtual std::wstring GetText() const;
  virtual bool IsSelected() const;
  // The box is on the context's window (touching counts); true without a box.
  virtual bool IsOnScreen(const CQV_SelectionArea& area);
  // The box on screen lies strictly inside the gesture's rectangle.
  virtual bool IsInsideRect(const CQV_SelectionArea& area);
  // A rectangle or lasso gesture; true when the selection changed.
  virtual bool SelectInRegion(CQV_SelectionArea& area);
  // A click or double click; true when a point was hit.
  virtual bool SelectAtPoint(CQV_SelectionArea& area);
  virtual bool HasStripe() const;

  const float* GetColor() const { return m_color; }
  int GetIdentifier() const { return m_identifier; }
  void SetIdentifier(int identifier) { m_identifier = identifier; }

 protected:
  // The screen rectangle of the box on the context's window; none
  // without a box.
  bool BoxOnWindow(const CQV_SelectionArea& area, ScreenRect& box);

  float m_color[3];
  std::uint8_t m_selected = 0;
  std::int32_t m_hidden = 0;
  std::unique_ptr<CQV_BoundingBox> m_box;
  std::wstring m_name;
  float m_pointSize = 1.0f;
  void* m_reference;
  int m_drawnCount = 0;
  std::int32_t m_identifier = -1;
};
