// Runs work once a burst of calls has paused: each `schedule` replaces the one before, and only
// the last runs, `delayMs` after it was asked.
//
//   const typing = createDebouncer(250);
//   input.addEventListener('input', () => typing.schedule(search));
//   typing.flush();    // run what waits now (Enter pressed before the pause)
//
// The timer is injected so that the rule can be checked on a fake clock.

export function createDebouncer(delayMs, { setTimer = setTimeout, clearTimer = clearTimeout } = {}) {
  let timer = null;
  let waiting = null;
  const cancel = () => {
    if (timer !== null) clearTimer(timer);
    timer = null;
    waiting = null;
  };
  return {
    schedule(work) {
      cancel();
      waiting = work;
      timer = setTimer(() => {
        const run = waiting;
        timer = null;
        waiting = null;
        run();
      }, delayMs);
    },
    flush() {
      const run = waiting;
      cancel();
      if (run) run();
    },
    cancel,
    get isPending() {
      return timer !== null;
    },
  };
}
