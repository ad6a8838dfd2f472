import { Component, type ComponentChildren, type ErrorInfo } from 'preact';
import { errorText } from '../api/errorText';

interface Props {
  children: ComponentChildren;
}

interface State {
  error: unknown;
}

const sans = "'Inter', system-ui, sans-serif";

const styles = {
  screen: {
    maxWidth: '600px',
    margin: '80px auto 0',
    padding: '40px',
    textAlign: 'center',
    fontFamily: "'Cormorant Garamond', Georgia, serif",
  },
  heading: { fontSize: '32px', fontWeight: 600, color: '#3A1D6E', marginBottom: '16px' },
  text: { fontSize: '17px', lineHeight: 1.8, color: '#5A5550', fontFamily: "'EB Garamond', Georgia, serif" },
  detail: {
    fontSize: '12px',
    color: '#8A8580',
    marginTop: '16px',
    fontFamily: sans,
    whiteSpace: 'pre-wrap',
    overflowWrap: 'anywhere',
  },
  button: {
    marginTop: '24px',
    background: '#C5A55A',
    color: '#fff',
    border: 'none',
    borderRadius: '8px',
    padding: '10px 28px',
    fontSize: '14px',
    fontWeight: 600,
    letterSpacing: '0.3px',
    fontFamily: sans,
    cursor: 'pointer',
  },
} as const;

/** Replaces the page by an error screen when rendering fails; "Try Again" mounts it afresh. */
export class ErrorBoundary extends Component<Props, State> {
  override state: State = { error: null };

  override componentDidCatch(error: unknown, info: ErrorInfo) {
    console.error('Lectaria app error:', error, info.componentStack);
    // A thrown null or undefined still has to count as a caught error.
    this.setState({ error: error ?? new Error(String(error)) });
  }

  override render() {
    if (this.state.error === null) return this.props.children;
    return (
      <div style={styles.screen}>
        <h1 style={styles.heading}>Something went wrong</h1>
        <p style={styles.text}>The application encountered an unexpected error. Please restart the app.</p>
        <pre style={styles.detail}>{errorText(this.state.error)}</pre>
        <button type="button" style={styles.button} onClick={() => this.setState({ error: null })}>
          Try Again
        </button>
      </div>
    );
  }
}
