// File paths as a person reads them: the home folder as "~", and nothing of the folders a disk
// image or a test's disk sits in before the Mac's own top-level folders.
//
//   readablePath('/Users/ada/Documents/Plan.pages')    // "~/Documents/Plan.pages"
//   readablePath('/tmp/x/Applications/Safari.app')     // "/Applications/Safari.app"
//   folderText('/Users/ada/Documents/Plan.pages')      // "~/Documents"

const TOP_LEVEL = ['Applications', 'System', 'Library', 'Volumes', 'private', 'opt', 'usr'];

export function readablePath(path) {
  if (typeof path !== 'string' || path === '') return '';
  const home = path.match(/\/Users\/[^/]+(\/.*)?$/);
  if (home && !path.slice(0, home.index).includes('/Users/')) return `~${home[1] || ''}`;
  for (const folder of TOP_LEVEL) {
    const at = path.indexOf(`/${folder}/`);
    if (at > 0) return path.slice(at);
  }
  return path;
}

// The folder a path lies in, readable; "" for a path without one.
export function folderText(path) {
  const readable = readablePath(path).replace(/\/+$/, '');
  const cut = readable.lastIndexOf('/');
  if (cut < 0) return '';
  if (cut === 0) return '/';
  return readable.slice(0, cut);
}

// A web address without its scheme and trailing slash: "example.com/docs".
export function readableAddress(url) {
  if (typeof url !== 'string') return '';
  return url.replace(/^https?:\/\//i, '').replace(/^www\./i, '').replace(/\/$/, '');
}
