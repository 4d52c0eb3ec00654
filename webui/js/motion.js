// Transitions animate what changes while a person watches, never what changed while the panel was
// hidden. A flyout made ahead gets its state while nobody sees it; the engine resolves its styles
// only once it is shown, and would then play every change of the meantime (a tile turning blue, a
// meter filling) over the first frames, so the panel would open half drawn. While the document is
// hidden, and for its first two frames on screen, the root carries data-motion="still", which sets
// every motion duration to zero.
//
//   holdMotionWhileHidden(document);

export function holdMotionWhileHidden(doc, nextFrame = (callback) => requestAnimationFrame(callback)) {
  const root = doc.documentElement;
  let shownAt = 0;
  const still = () => {
    shownAt += 1;
    root.dataset.motion = 'still';
  };
  const release = () => {
    const showing = shownAt;
    nextFrame(() => nextFrame(() => {
      if (showing === shownAt && doc.visibilityState === 'visible') delete root.dataset.motion;
    }));
  };
  const follow = () => {
    still();
    if (doc.visibilityState === 'visible') release();
  };
  doc.addEventListener('visibilitychange', follow);
  follow();
  return () => doc.removeEventListener('visibilitychange', follow);
}
