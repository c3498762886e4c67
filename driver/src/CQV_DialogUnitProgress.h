// The driver's progress windows while it works on the control unit (the
// firmware update, the machine-driver installation): a picture that tells the
// stage, a text and a progress bar, shown on top of every window.
//
// A command dialog run without a modal loop: made on the heap, it deletes
// itself once its window is gone (the user may close it, its parent may go
// first); hold it through a QPointer.
#pragma once

#include "CQV_Dialog.h"

#include <QStyle>

#include <span>

class QProgressBar;

class CQV_DialogUnitProgress : public CQV_Dialog {
 public:
  // A bitmap id of the window and the picture that stands for it.
  struct Picture {
    int bitmap;
    QStyle::StandardPixmap icon;
  };

  // The template (static storage) is registered; the pictures (static
  // storage) list the bitmaps the window can show, the first one shown first.
  CQV_DialogUnitProgress(const ui::DialogTemplate& dialogTemplate, int progressBarId, int pictureId,
                         std::span<const Picture> pictures, QWidget* parent);

  // Creates the window and shows it on top, active and drawn, with the bar's
  // range 0 .. maximum.
  bool Start(int maximum);
  void SetPosition(int position);
  void StepPosition();
  // Switches the picture to one of the window's bitmaps.
  void ShowBitmap(int bitmap);

  QProgressBar* ProgressBar() const;
  int Bitmap() const { return m_bitmap; }

 protected:
  bool OnInitDialog() override;

 private:
  int m_progressBarId;
  int m_pictureId;
  std::span<const Picture> m_pictures;
  int m_bitmap;
};
