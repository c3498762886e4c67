#include "CQV_RWFile.h"

XELTO_IMPLEMENT_SERIAL(CQV_RWFile, CQV_File, 1 | platform::VersionableSchema)

CQV_RWFile::CQV_RWFile() = default;

CQV_RWFile::~CQV_RWFile() = default;

bool CQV_RWFile::OpenFile(unsigned, int) { return false; }

bool CQV_RWFile::AddProfileStripe(std::unique_ptr<CQV_Stripe>, bool) { return false; }

bool CQV_RWFile::AddRawStripe(std::unique_ptr<CQV_Stripe>, bool) { return false; }

void CQV_RWFile::FreeStripes() {}

bool CQV_RWFile::BeginWrite() { return false; }

bool CQV_RWFile::EndWrite() { return false; }

bool CQV_RWFile::SaveAs(const std::wstring&, int) { return false; }
