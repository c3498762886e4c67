/*
 * Passes the parent to QWidget and adds no behaviour of its own.
 */
#include "CVaristaneView.h"

CVaristaneView::CVaristaneView(QWidget* parent) : QWidget(parent) {}

CVaristaneView::~CVaristaneView() = default;
