// Moving through a grid or list of controls with the arrow keys, Home and End (WAI-ARIA grid and
// listbox keys), with one control in the tab order at a time.
//
//   installGridKeys(grid, '.start-app-open', () => 6);   // six columns
//
// Left and Right move along a row and wrap to the next or previous row; Up and Down move a whole
// row; Home and End go to the first and last control. Enter and Space act through the control's
// own click.

const KEYS = new Set(['ArrowLeft', 'ArrowRight', 'ArrowUp', 'ArrowDown', 'Home', 'End']);

// The index a key moves to from `index` among `count` controls laid out in `columns` columns; the
// same index at an edge. -1 when the key is not a movement key.
export function nextIndex(index, key, count, columns = 1) {
  if (!KEYS.has(key) || count <= 0) return -1;
  const cols = Math.max(1, columns);
  const last = count - 1;
  const moves = {
    ArrowLeft: index - 1,
    ArrowRight: index + 1,
    ArrowUp: index - cols,
    ArrowDown: index + cols,
    Home: 0,
    End: last,
  };
  const next = moves[key];
  if (next >= 0 && next <= last) return next;
  // Down from a row above a shorter last row lands on the last control.
  if (key === 'ArrowDown' && Math.floor(index / cols) < Math.floor(last / cols)) return last;
  return index;
}

// Makes the controls matching `selector` inside `container` one tab stop, moved by the keys.
// `onEdge(key)` is told when Up leaves the first row (a search box above can take the keyboard).
export function installGridKeys(container, selector, columns = () => 1, onEdge = () => {}) {
  const controls = () => [...container.querySelectorAll(selector)].filter((node) => !node.closest('[hidden]'));
  const settle = () => {
    const all = controls();
    if (!all.length) return;
    const current = all.find((node) => node.tabIndex === 0) || all[0];
    all.forEach((node) => { node.tabIndex = node === current ? 0 : -1; });
  };
  container.addEventListener('keydown', (event) => {
    const all = controls();
    const index = all.indexOf(event.target);
    if (index < 0) return;
    const next = nextIndex(index, event.key, all.length, columns());
    if (next < 0) return;
    event.preventDefault();
    if (next === index && event.key === 'ArrowUp') {
      onEdge(event.key);
      return;
    }
    all[index].tabIndex = -1;
    all[next].tabIndex = 0;
    all[next].focus();
  });
  new MutationObserver(settle).observe(container, { childList: true, subtree: true });
  settle();
  return {
    focusFirst() {
      const first = controls()[0];
      if (first) {
        controls().forEach((node) => { node.tabIndex = node === first ? 0 : -1; });
        first.focus();
      }
      return first || null;
    },
  };
}
