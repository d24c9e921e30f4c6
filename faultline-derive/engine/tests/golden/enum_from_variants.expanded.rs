#[allow(unused_qualifications)]
#[automatically_derived]
impl < 'a> ::faultline::__private21::Error for Conv< 'a> {
    fn source(&self) -> ::core::option::Option<&(dyn ::faultline::__private21::Error + 'static)> {
        use ::faultline::__private21::AsDynError as _;
        #[allow(deprecated)]
        match self {
            Conv::Io { source: source, .. } => ::core::option::Option::Some(source.as_dyn_error()),
            Conv::Fmt { 0: source, .. } => ::core::option::Option::Some(source.as_dyn_error()),
            Conv::Text { .. } => ::core::option::Option::None,
        }
    }
    ::faultline::__private21::provide! {
        fn provide< '_request>(& '_request self, request: &mut ::core::error::Request< '_request>) {
            #[allow(deprecated)]
            match self {
                Conv::Io { backtrace: backtrace, source: source, .. } => {
                    use ::faultline::__private21::FaultlineProvide as _;
                    source.faultline_provide(request);
                    request.provide_ref::<::faultline::__private21::Backtrace>(backtrace);
                }
                Conv::Fmt { .. } => {}
                Conv::Text { .. } => {}
            }
        }
    }
}
#[allow(unused_qualifications)]
#[automatically_derived]
impl < 'a> ::core::fmt::Display for Conv< 'a> {
    fn fmt(&self, __formatter: &mut ::core::fmt::Formatter) -> ::core::fmt::Result {
        #[allow(unused_variables, deprecated, clippy::used_underscore_binding)]
        match self {
            Conv::Io { source, backtrace } => __formatter.write_str("io"),
            Conv::Fmt(_0) => __formatter.write_str("fmt"),
            Conv::Text(_0) => __formatter.write_str("text"),
        }
    }
}
#[allow(deprecated, unused_qualifications, clippy::elidable_lifetime_names, clippy::needless_lifetimes,)]
#[automatically_derived]
impl < 'a> ::core::convert::From<std::io::Error> for Conv< 'a> {
    #[allow(clippy::redundant_field_names)]
    fn from(source: std::io::Error) -> Self {
        Conv::Io {
            source: source,
            backtrace: ::core::convert::From::from(::faultline::__private21::Backtrace::capture()),
        }
    }
}
#[allow(deprecated, unused_qualifications, clippy::elidable_lifetime_names, clippy::needless_lifetimes,)]
#[automatically_derived]
impl < 'a> ::core::convert::From<std::fmt::Error> for Conv< 'a> {
    #[allow(clippy::redundant_field_names)]
    fn from(source: std::fmt::Error) -> Self {
        Conv::Fmt { 0: source, }
    }
}

