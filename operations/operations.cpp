/*
 * Gives the four operations empty bodies that leave the form untouched.
 */
#include "operations/operations.h"

namespace korvel {

void ScanModule(TfrmModule&) {}

void SetModuleBaudRate(TfrmModule&) {}

void ClearCustomerRegister(TfrmModule&) {}

void ReadCard(TfrmModule&) {}

}  // namespace korvel
