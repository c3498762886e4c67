// A plain view window that a host application may give the view engine.
// It adds nothing but its class: the engine draws its font lists for it,
// and picks nothing through it.
#pragma once

#include <QWidget>

class CVaristaneView : public QWidget {
  Q_OBJECT

 public:
  explicit CVaristaneView(QWidget* parent = nullptr);
  ~CVaristaneView() override;
};
