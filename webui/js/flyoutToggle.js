// What a click on a taskbar button that opens a flyout should do, given what the native side has
// said about closing flyouts ("window.close").
//
//   const toggle = createFlyoutToggle();
//   toggle.click('start');      // 'open'
//   toggle.click('start');      // 'close'
//   toggle.closed('calendar');  // a "window.close" event
//
// A flyout the native side closed because of this very click (the calendar closes on any click in
// the taskbar) must not open again from the same click: a click right after its close does nothing.

export const REOPEN_GUARD_MS = 400;

export function createFlyoutToggle(now = () => Date.now()) {
  let open = null;
  const closedAt = new Map();
  return {
    get open() {
      return open;
    },
    closed(kind) {
      if (open === kind) open = null;
      closedAt.set(kind, now());
    },
    click(kind) {
      if (open === kind) {
        open = null;
        return 'close';
      }
      const at = closedAt.get(kind);
      if (at !== undefined && now() - at < REOPEN_GUARD_MS) return 'none';
      open = kind;
      return 'open';
    },
  };
}

// The element's rectangle in the page, as the native side reads anchors: origin at the top left.
export function anchorOf(node) {
  const r = node.getBoundingClientRect();
  return { x: r.left, y: r.top, width: r.width, height: r.height };
}
