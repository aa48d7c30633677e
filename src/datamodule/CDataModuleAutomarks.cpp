// The automatic marking walk over the document's blocks.
#include "datamodule/CDataModule.h"

namespace {

// Ties the busy state to a scope, so EndBusy runs on every way out of it, an exception included.
class CBusyCursor
{
public:
    explicit CBusyCursor(CUiServices& ui) : m_ui(ui) { m_ui.BeginBusy(); }
    ~CBusyCursor() { m_ui.EndBusy(); }
    CBusyCursor(const CBusyCursor&) = delete;
    CBusyCursor& operator=(const CBusyCursor&) = delete;

private:
    CUiServices& m_ui;
};

} // namespace

int CDataModule::AddAutomarks(CAutoMarkData& request, wxString& text)
{
    CBusyCursor busy(GetUiServices());
    // A negative start mark counts as already reached.
    if (request.m_start_mark < 0)
        request.m_flags |= CAutoMarkData::START_REACHED;
    for (CBlock& block : m_block_list) {
        // Tested before each block, so those after the stop are neither updated nor marked.
        if (request.m_flags & CAutoMarkData::STOP_REACHED)
            break;
        block.UpdateChannelData(m_acquisition_settings);
        block.AddAutomarks(request, text, m_display_settings);
    }
    UpdateTotalRecordingTime();
    return 0;
}
