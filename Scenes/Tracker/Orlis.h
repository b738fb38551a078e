#pragma once
// The process-wide analytics tracker, made on the first call of sharedOrlis. Until the tracker is built it
// only counts how often it was made.

class Orlis {
  public:
    static Orlis& sharedOrlis();
    static int instancesMade();

  private:
    Orlis();
};
