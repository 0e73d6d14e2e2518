// The rack's table: a row for each port, carrying the port's number, its cells as the
// session's model words them, sorted by a click on a heading, and a row whose card loop
// just read a card drawn in the card's flash colour.
#include <algorithm>
#include <map>

#include "core/rack.h"
#include "ui/win32/list_view.h"
#include "ui/win32/rack_window.h"
#include "ui/win32/text.h"

namespace korvel::win32 {
namespace {

// The rows' order for LVM_SORTITEMS: each port's place in the model's order.
int CALLBACK ByPlace(LPARAM first, LPARAM second, LPARAM places) {
  const auto& place = *reinterpret_cast<const std::map<LPARAM, int>*>(places);
  return place.at(first) - place.at(second);
}

}  // namespace

void RackWindow::MakeRows() {
  const RackModel& model = session_->model();
  for (const std::size_t at : model.order())
    AddRow(Handle(RackControl::tblRack), model.rows()[at].port);
}

void RackWindow::ShowRow(std::int32_t port) {
  HWND table = Handle(RackControl::tblRack);
  const RackRow* row = session_->model().Row(port);
  const int shown = RowOf(table, port);
  if (row == nullptr || shown < 0)
    return;
  for (int column = 0; column < kRackColumns; ++column)
    SetCell(table, shown, column,
            WideFromUtf8(RackCell(*row, static_cast<RackColumn>(column), session_->words(),
                                  session_->catalogue(), session_->language())));
  // Its colour may have changed with no text: a card flashes, then its red goes.
  SendMessageW(table, LVM_REDRAWITEMS, static_cast<WPARAM>(shown), shown);
}

void RackWindow::ShowAll() {
  for (const RackRow& row : session_->model().rows())
    ShowRow(row.port);
}

void RackWindow::Drain() {
  for (const std::int32_t port : session_->Drain())
    ShowRow(port);
}

std::vector<std::int32_t> RackWindow::SelectedPorts() const {
  std::vector<std::int32_t> ports;
  for (const LPARAM port : SelectedData(Handle(RackControl::tblRack)))
    ports.push_back(static_cast<std::int32_t>(port));
  std::sort(ports.begin(), ports.end());
  return ports;
}

void RackWindow::SortBy(int column) {
  // A second click on the same heading turns the order round.
  ascending_ = column == sortColumn_ ? !ascending_ : true;
  sortColumn_ = column;
  session_->SortBy(static_cast<RackColumn>(column), ascending_);
  const RackModel& model = session_->model();
  std::map<LPARAM, int> places;
  for (std::size_t place = 0; place < model.order().size(); ++place)
    places[model.rows()[model.order()[place]].port] = static_cast<int>(place);
  // The rows move with their selection, so the selected ports stay selected.
  HWND table = Handle(RackControl::tblRack);
  SendMessageW(table, LVM_SORTITEMS, reinterpret_cast<WPARAM>(&places),
               reinterpret_cast<LPARAM>(ByPlace));
  ShowSortMark(table, column, ascending_);
}

LRESULT RackWindow::OnCustomDraw(NMLVCUSTOMDRAW& draw) const {
  switch (draw.nmcd.dwDrawStage) {
    case CDDS_PREPAINT:
      return CDRF_NOTIFYITEMDRAW;
    case CDDS_ITEMPREPAINT: {
      const RackRow* row = session_->model().Row(static_cast<std::int32_t>(draw.nmcd.lItemlParam));
      if (row == nullptr || !row->flashing)
        return CDRF_DODEFAULT;
      draw.clrTextBk = ToColorref(kCardFlashColour);
      draw.clrText = ToColorref(Colour::Black);
      return CDRF_NEWFONT;
    }
    default:
      return CDRF_DODEFAULT;
  }
}

LRESULT RackWindow::OnTableNote(NMHDR& note) {
  if (note.idFrom != static_cast<UINT_PTR>(IdOf(RackControl::tblRack)))
    return 0;
  if (note.code == LVN_COLUMNCLICK) {
    SortBy(reinterpret_cast<NMLISTVIEW&>(note).iSubItem);
    return 0;
  }
  if (note.code == NM_CUSTOMDRAW)
    return OnCustomDraw(reinterpret_cast<NMLVCUSTOMDRAW&>(note));
  return 0;
}

}  // namespace korvel::win32
