/*
 * A copyable index position whose used matrix falls back to a default-constructed CQV_Matrix
 * whenever its valid flag is zero.
 */
#include "CQV_IndexMachine.h"

CQV_IndexMachine::CQV_IndexMachine() = default;
CQV_IndexMachine::CQV_IndexMachine(const CQV_IndexMachine& other) = default;
CQV_IndexMachine& CQV_IndexMachine::operator=(const CQV_IndexMachine& other) = default;
CQV_IndexMachine::~CQV_IndexMachine() = default;

CQV_Matrix CQV_IndexMachine::GetUsedMatrix() const { return m_matrixValid != 0 ? m_matrix : CQV_Matrix(); }
