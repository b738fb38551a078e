#pragma once
// The movie player's loading overlay: its root view is the loading activity view itself, which spins while
// the layer is attached and shows the download speed the movie player writes into it.

#include <string>

#include "Scenes/Player/MoviePlayer/QVMoviePlayerLayer.h"

class QVMoviePlayerLoadingActivityView;

class QVMoviePlayerLoadingLayer : public QVMoviePlayerLayer {
  public:
    const std::shared_ptr<QVMoviePlayerLoadingActivityView>& activityView() const { return activityView_; }

    void attach() override;
    void remove() override;
    void updateLoadingText(const std::string& text);

  protected:
    std::shared_ptr<UIView> makeLayerView() override;

  private:
    std::shared_ptr<QVMoviePlayerLoadingActivityView> activityView_;
};
