#pragma once
// models::Jaw: the jaw of the working model (they were part of SRViewMXModels): maxilla or
// mandible, and whether the user has said. Made on the spot on the view,
// models::Jaw(view).getIsMaxillary().
//
// Main thread only, except getIsMaxillary (any thread).
class SRView;

namespace mx::models {

class Jaw {
public:
    explicit Jaw(SRView* view);

    bool getIsMaxillaryUndefined() const;
    void setIsMaxillaryUndefined(bool undefined);
    // The jaw of the working model (true: maxilla). While the jaw is undefined: on the main thread
    // asks the user (alertSelectIsMaxillary), stores the answer and marks the jaw defined; on any
    // other thread queues that question on the main queue and answers the current value at once.
    // One question at a time: requests made while it is up or already queued ask nothing more.
    bool getIsMaxillary();
    // Sets the jaw and marks it defined.
    void setIsMaxillary(bool maxillary);
    // "Working Model Orientation Undefined": true for "Maxillary", false for "Mandibular".
    bool alertSelectIsMaxillary();
    // The menu's "Model Orientation...": with implants and a known jaw only tells which jaw the
    // implants imply; otherwise asks ("Model Orientation") and stores the answer.
    void studyModelSetOrientation();

private:
    SRView* view_;
};

}  // namespace mx::models
