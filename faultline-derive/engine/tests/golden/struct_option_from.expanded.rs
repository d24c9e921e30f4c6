#[allow(unused_qualifications)]
#[automatically_derived]
impl ::faultline::__private21::Error for MaybeFrom {
    fn source(&self) -> ::core::option::Option<&(dyn ::faultline::__private21::Error + 'static)> {
        use ::faultline::__private21::AsDynError as _;
        ::core::option::Option::Some(self.cause.as_ref()? .as_dyn_error())
    }
    ::faultline::__private21::provide! {
        fn provide< '_request>(& '_request self, request: &mut ::core::error::Request< '_request>) {
            use ::faultline::__private21::FaultlineProvide as _;
            if let ::core::option::Option::Some(source) = &self.cause {
                source.faultline_provide(request);
            }
            request.provide_ref::<::faultline::__private21::Backtrace>(&self.backtrace);
        }
    }
}
#[allow(unused_qualifications)]
#[automatically_derived]
impl ::core::fmt::Display for MaybeFrom {
    #[allow(clippy::used_underscore_binding)]
    fn fmt(&self, __formatter: &mut ::core::fmt::Formatter) -> ::core::fmt::Result {
        #[allow(unused_variables, deprecated)]
        let Self { cause, backtrace } = self;
        __formatter.write_str("maybe")
    }
}
#[allow(deprecated, unused_qualifications,)]
#[automatically_derived]
impl ::core::convert::From<std::io::Error> for MaybeFrom {
    #[allow(clippy::redundant_field_names)]
    fn from(source: std::io::Error) -> Self {
        MaybeFrom {
            cause: ::core::option::Option::Some(source),
            backtrace: ::core::convert::From::from(::faultline::__private21::Backtrace::capture()),
        }
    }
}

