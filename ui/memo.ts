import { h, type Component, type FunctionComponent } from 'preact';

/**
 * `view` drawn again only when `same(previous props, next props)` is false: the
 * one thing the interface needs from preact/compat's memo, without compat (which
 * would add its whole React layer to the served script).
 */
export function memo<P extends object>(view: FunctionComponent<P>, same: (a: P, b: P) => boolean): FunctionComponent<P> {
  function Memoed(this: Component<P>, props: P) {
    this.shouldComponentUpdate = (next: P) => !same(this.props, next);
    return h(view, props);
  }
  return Memoed;
}
