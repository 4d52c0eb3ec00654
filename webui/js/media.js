// The media controls of the quick-settings flyout: what plays (title, artist, artwork) and the
// previous, play-pause and next buttons. Hidden when nothing plays or the native side cannot say.

import { call } from './bridge.js';
import { element } from './flyout.js';
import { icon, iconButton } from './icons.js';

const text = (value) => (typeof value === 'string' && value ? value : null);

// What the controls show for a now-playing payload, or null when they stay hidden.
export function nowPlayingView(payload) {
  if (!payload || payload.available !== true || !text(payload.title)) return null;
  const artwork = payload.artwork && text(payload.artwork.base64);
  const mimeType = (payload.artwork && text(payload.artwork.mimeType)) || 'image/png';
  return {
    title: payload.title,
    artist: text(payload.artist),
    // Only image types go into a data URL, and base64 text only, so an odd payload cannot
    // make the page load something else.
    artworkUrl: artwork && /^image\/[\w.+-]+$/.test(mimeType) && /^[A-Za-z0-9+/=\s]+$/.test(artwork)
      ? `data:${mimeType};base64,${artwork.replace(/\s+/g, '')}` : null,
    isPlaying: payload.isPlaying === true,
    canPrevious: payload.supportsPrevious === true,
    canNext: payload.supportsNext === true,
    source: text(payload.source),
  };
}

export class MediaControls {
  constructor() {
    this.box = element('div', 'qs-media');
    this.box.hidden = true;
    this.artwork = element('img', 'qs-media-artwork');
    this.artwork.alt = '';
    this.title = element('span', 'qs-media-title');
    this.artist = element('span', 'qs-media-artist');
    const text = element('div', 'qs-media-text');
    text.append(this.title, this.artist);
    const buttons = element('div', 'qs-media-buttons');
    this.buttons = {};
    for (const [command, label, glyph] of [['previous', 'Previous', 'previous'], ['playPause', 'Play', 'play'],
      ['next', 'Next', 'next']]) {
      const button = iconButton(`qs-media-button qs-media-${command}`, glyph, label, () => this.send(command));
      buttons.append(button);
      this.buttons[command] = button;
    }
    this.box.append(this.artwork, text, buttons);
    this.view = null;
  }

  refresh() {
    return call('media.nowPlaying').then((payload) => this.show(payload)).catch(() => this.show(null));
  }

  send(command) {
    const payload = this.view && this.view.source ? { command, source: this.view.source } : { command };
    return call('media.command', payload).then((state) => this.show(state)).catch(() => this.refresh());
  }

  show(payload) {
    const view = nowPlayingView(payload);
    this.view = view;
    this.box.hidden = !view;
    this.box.dataset.state = view ? (view.isPlaying ? 'playing' : 'paused') : 'none';
    if (!view) return;
    this.title.textContent = view.title;
    this.artist.textContent = view.artist || '';
    this.artwork.hidden = !view.artworkUrl;
    if (view.artworkUrl) this.artwork.src = view.artworkUrl;
    else this.artwork.removeAttribute('src');
    this.buttons.previous.disabled = !view.canPrevious;
    this.buttons.next.disabled = !view.canNext;
    this.buttons.playPause.setAttribute('aria-label', view.isPlaying ? 'Pause' : 'Play');
    this.buttons.playPause.title = view.isPlaying ? 'Pause' : 'Play';
    this.buttons.playPause.replaceChildren(icon(view.isPlaying ? 'pause' : 'play', { size: 'md' }));
  }
}
