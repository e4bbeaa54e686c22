#pragma once
// The entry lists attached to an invoice letter: the services
// (TrbRechLeistList), the services by employee (TrbRechLeistListBearb), the
// outlays (TrbRechAuslagenList) and the expenses (TrbRechSpesenList). Their
// root is an invoice or a container of invoices; each invoice begins a page
// with the list's title, the project, its subject, the invoice number and,
// when the invoice has dates, its period. They ask for no parameters:
// everything is in their layouts.
//
// The services list groups the services by phase; the services of a
// flat-rate phase are listed (they are part of the invoice through the
// phase) but their lines are hidden, so that only the phase's head, its
// total and the grand total carry them. The list by employee groups the
// services by employee and lists the flat-rate phases with their fees
// after them. The outlay and expense lists group by phase; the entries of
// a phase with flat-rate outlays or expenses print no line of their own.
// Services of no value appear only when marked to be printed always;
// hidden services never.
#include <memory>

#include "reports/forms/DesignableFormBase.h"

namespace kalmor {

class TrbRechLeistList : public TrbQorBase {
    KERN_CLASS(TrbRechLeistList, TrbQorBase)
public:
    TrbRechLeistList();
};

class TrbRechLeistListBearb : public TrbQorBase {
    KERN_CLASS(TrbRechLeistListBearb, TrbQorBase)
public:
    TrbRechLeistListBearb();
};

class TrbRechAuslagenList : public TrbQorBase {
    KERN_CLASS(TrbRechAuslagenList, TrbQorBase)
public:
    TrbRechAuslagenList();
};

class TrbRechSpesenList : public TrbQorBase {
    KERN_CLASS(TrbRechSpesenList, TrbQorBase)
public:
    TrbRechSpesenList();
};

std::unique_ptr<TReportLayout> RechLeistListLayout();
std::unique_ptr<TReportLayout> RechLeistListBearbLayout();
std::unique_ptr<TReportLayout> RechAuslagenListLayout();
std::unique_ptr<TReportLayout> RechSpesenListLayout();

}  // namespace kalmor
